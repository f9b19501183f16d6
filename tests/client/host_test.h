// Fixtures with a recording host and a scripted server, each on its own thread.

#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/describe.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_host.h"
#include "tests/support/scripted_xmpp_server.h"

namespace test {

// A new data object, filled by `fill`.
template <typename T, typename Fill>
RefPtr<T> Make(Fill fill) {
  RefPtr<T> object = MakeRef<T>();
  fill(*object);
  return object;
}

inline RefPtr<CMessageOperator> Chat(const std::string& body) {
  return Make<CMessageOperator>([&](auto& o) { o.m_to = "bob@x", o.m_body = body; });
}

class HostTest : public testing::Test {
 protected:
  static constexpr char kAccount[] = "alice@example.org";

  int Login(int flags = JLoginFlag::kQuickOnline) {
    return host_->Login(kAccount, "secret", "home", JShow::kAvailable, flags);
  }

  // Takes the first presence too.
  void GoOnline() {
    host_.LogIn(kAccount, "secret", "home", JLoginFlag::kQuickOnline);
    ASSERT_THAT(server_.NextStanza(), testing::StartsWith("<presence"));
  }

  // All that the commands posted so far have sent.
  std::vector<std::string> Sent() {
    const auto mark = MakeRef<CCustomIqOperator>("<mark/>");
    mark->m_raw = true;
    mark->AddRef();
    EXPECT_EQ(host_.Post(JCommand::kCustomIq, mark), 0);
    std::vector<std::string> stanzas;
    for (std::string next; (next = server_.NextStanza()) != "<mark/>" && !next.empty();) {
      stanzas.push_back(next);
    }
    return stanzas;
  }

  // All that the host has been told once it has taken in `stanzas`.
  std::vector<Report> Receive(const std::string& stanzas) {
    server_.Send(stanzas + "<presence from='mark'/>");
    host_.Await([](const Report& report) {
      return Describe(report) == "event 0xf CStatusOperator{jid=mark show=0}";
    });
    return host_.Take();
  }

  ScriptedXmppServer server_;
  RecordingHost host_{"127.0.0.1", server_.address().port()};
};

// A base that comes before the fixture, so that the clock outlives the threads that read it.
struct WithFakeClock {
  FakeClock clock_;
};

class OnlineHostTest : public HostTest {
 protected:
  void SetUp() override { GoOnline(); }
};

}  // namespace test
