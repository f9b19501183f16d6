// Schemes that no packaged proxy offers, against a proxy of the test's own.

#include <gmock/gmock.h>

#include "base/io/log.h"
#include "base/io/memory_stream.h"
#include "tests/lab/challenging_proxy.h"
#include "tests/lab/net/client.h"
#include "tests/lab/stream_server.h"

namespace lab {
namespace {

class ProxyAuth : public testing::TestWithParam<const char*> {
 protected:
  // Who was let in, or the error.
  std::string LogIn(const std::string& user, const std::string& password) {
    const StreamServer proxy(
        [](Connection& connection) { ServeWithAcceptor(connection, GetParam()); });
    SocketClient client(ProxyAt(base::ProxyType::kHttps, proxy.port(), user, password));
    if (!client.Connect(443)) return std::to_string(client.close_error().value());
    return client.Exchange("", 1).c_str();
  }
};

TEST_P(ProxyAuth, TriesTheGivenAccountAndThenTheLogonSession) {
  SetAccounts("LAB:logon:one\nLAB:alice:two\n");
  EXPECT_EQ(LogIn("LAB\\alice", "two"), "LAB\\alice");
  EXPECT_EQ(LogIn("LAB\\alice", "wrong"), "LAB\\logon");
  EXPECT_EQ(LogIn("", ""), "LAB\\logon");
}

TEST_P(ProxyAuth, ReportsARefusedPasswordWhereThereIsNoLogonSession) {
  SetAccounts("");
  EXPECT_EQ(LogIn("LAB\\alice", "wrong"), "10013");
}

INSTANTIATE_TEST_SUITE_P(Schemes, ProxyAuth, testing::Values("NTLM", "Negotiate"),
                         [](const auto& info) { return info.param; });

TEST(ProxyNotice, NamesTheUnknownMechanismsOnceInAProcess) {
  const StreamServer proxy([](Connection& connection) {
    ReadToken(connection);
    Challenge(connection, "Odd realm=x\r\nProxy-Authenticate: Odder");
  });
  const auto log_of_an_attempt = [&] {
    std::string log;
    base::StringStream stream(log);
    base::LogMessage::LogToStream(&stream, base::LogSeverity::kError);
    SocketClient client(ProxyAt(base::ProxyType::kHttps, proxy.port(), "user"));
    EXPECT_FALSE(client.Connect(443));
    EXPECT_EQ(client.close_error(), 0);
    base::LogMessage::LogToStream(nullptr, base::LogSeverity::kNone);
    return log;
  };
  // The record stays on one line: the names came from the proxy.
  EXPECT_THAT(log_of_an_attempt(), testing::ContainsRegex(R"(Oops!.*proxy.*\\x0aOdd, Odder)"
                                                          "\n"));
  EXPECT_EQ(log_of_an_attempt(), "");
}

}  // namespace
}  // namespace lab

// gss-ntlmssp 1.2 leaks inside itself: an OpenSSL context for each password that it hashes, and a
// record when it finds no credentials. Only a full unwind sees through OpenSSL to the culprit. A
// handle that we forgot would still be reported, since GSSAPI's own layer allocates those.
#pragma GCC visibility push(default)
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:gssntlmssp.so"; }
#pragma GCC visibility pop
