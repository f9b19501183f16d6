// The fixture of tests whose own process is the host under strain. The servers and the partner (see
// partner_main.cc) are other processes, so every thread, descriptor and byte here is the host's.

#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/lab/items.h"
#include "tests/lab/peer.h"
#include "tests/lab/prosody.h"
#include "tests/lab/soak/busy_host.h"
#include "tests/lab/soak/form.h"
#include "tests/lab/soak/resources.h"

namespace lab {

class PartneredTest : public testing::Test {
 protected:
  PartneredTest() { partner_.Await({"ready"}); }

  void TearDown() override {
    ForgetPartnersReports();
    EXPECT_EQ(partner_.process().Finish(), 0);
  }

  void ForceRelay() { partner_host_.BlockAddress(own_host_.ip()); }

  void ForgetPartnersReports() {
    while (const auto report = partner_.Take({})) {
      EXPECT_THAT(report->at(0), testing::Not(testing::AnyOf("damaged", "failure")));
    }
  }

  // `before` is taken after a first use of everything, since OpenSSL and the C library keep tables.
  // Even a thread that has been joined is listed for a moment longer, so this waits.
  void ExpectResourcesAsBefore(const char* whose, const Resources& before,
                               const std::function<Resources()>& measure = Resources::Now) {
    // The heap is counted exactly (see heap.h). The slack is for what stays with the threads that
    // live through the rounds: the partner's stream thread keeps a few hundred freed tree nodes of
    // each size.
    constexpr int64_t kHeapSlack = 128 * 1024;
    Resources after;
    EXPECT_TRUE(WaitFor([&] {
      ForgetPartnersReports();
      after = measure();
      return after.threads <= before.threads && after.descriptors <= before.descriptors &&
             after.heap_bytes <= before.heap_bytes + kHeapSlack;
    }));
    std::cout << whose << " had " << before << ", and has " << after << std::endl;
  }

  Resources PartnersResources() {
    Resources resources;
    std::istringstream(partner_.Do({"resources"})) >> resources;
    return resources;
  }

  std::mt19937 random_ = NewRandom();
  // Without offline storage, which would hand one round's messages to the next.
  Prosody prosody_{{.friends = {{"alice", "bob"}},
                    .settings = "modules_disabled = { 's2s', 's2s_auth_certs', 'offline' }"}};
  StunServer stun_;
  Process relay_{{Program("lab_relay")}};
  const Surroundings surroundings_{
      .xmpp_port = prosody_.port(),
      .server_entry = relay_.ReadLine().value() + ",stun.ip=" + kServerName +
                      ",stun.port=" + std::to_string(stun_.port()),
      .item = MakeNestedFolder(NewFolder("outbox") / "item"),
  };
  Host own_host_;
  Host partner_host_;
  Peer partner_{partner_host_,
                "bob",
                prosody_.port(),
                /*servers=*/{},
                {Program("lab_partner"), std::to_string(prosody_.port()),
                 surroundings_.server_entry, surroundings_.item}};
  const std::string bob_ = partner_.jid();
  const Visit visit_ = own_host_.Enter();
};

}  // namespace lab
