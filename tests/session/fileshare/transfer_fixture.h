// Two hosts in a simulation, each with its own engine and folder. Alice sends and Bob receives.

#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/file_trans.h"
#include "tests/support/byte_pattern.h"
#include "tests/support/captured_log.h"
#include "tests/support/folder_tree.h"
#include "tests/support/session_peer.h"
#include "tests/support/temp_folder.h"

namespace p2p {

// Each round asks for the bytes from the current length on, so the pattern continues without a
// seam however little one call returns, as long as it returns something. The content depends on
// the size alone.
inline std::string Pattern(size_t size) {
  std::string bytes;
  while (bytes.size() < size) bytes += test::BytePattern(bytes.size(), size - bytes.size());
  return bytes;
}

// Records what its engine signals about the latest transfer.
struct ShareHost : base::HasSlots {
  struct Progress {
    uint32_t done;
    uint32_t total;
    std::string name;
    uint32_t speed;
  };

  ShareHost(test::Simulation* simulation, const char* jid, const char* address)
      : peer(simulation, jid, address) {
    engine->Startup(peer.jid(), peer.manager());
    engine->SignalShareState.Connect(this, &ShareHost::OnState);
    engine->SignalShareProgress.Connect(this, [this](auto&, auto... figures) {
      // The figures are filled in by position, so the members of Progress must keep the order in
      // which the signal passes them.
      progress.push_back({figures...});
      on_event("progress");
    });
    engine->SignalShareNextFile.Connect(this, [this](auto&, auto& name) {
      entries.push_back(name);
      on_event("entry");
    });
    engine->SignalShareFileStart.Connect(this, [this](auto&, auto& path, int, int) {
      started.push_back(path);
      on_event("start");
    });
    engine->SignalShareFileDone.Connect(this, [this](auto&, auto& path, int, int) {
      saved.push_back(path);
      on_event("done");
    });
  }
  // The slots write to members, and members are destroyed before the base class, so the
  // connections are cut while all of them still exist.
  ~ShareHost() override { DisconnectAll(); }

  void OnState(const SessionID& key, FileShareState state, int code) {
    // A new offer clears the states but not progress, entries, started or saved, which collect
    // over all the transfers of a test.
    if (state == FS_OFFER) states.clear();
    // The id has to be set before share() is asked, which looks the share up by it. The event
    // comes last, since a test may stop the share or destroy the engine in it.
    id = key;
    states.push_back(state);
    error = code;
    note = state == FS_TRANSFER ? share()->GetPeerNote() : share()->note();
    on_event(IsFinal(state) ? "end" : state == FS_OFFER ? "offer" : "transfer");
  }
  FileShareSession* share() const { return engine->FindShareSession(id); }
  FileShareState state() const { return states.empty() ? FS_NONE : states.back(); }

  test::TempFolder folder;
  test::SessionPeer peer;
  std::function<void(const std::string&)> on_event = [](const std::string&) {};
  SessionID id;
  std::vector<FileShareState> states;
  int error = FSE_NONE;
  std::string note;
  std::vector<Progress> progress;
  std::vector<std::string> entries;
  std::vector<std::string> started;
  std::vector<std::string> saved;
  // Declared last, the engine is destroyed first, while the peer and the folder still exist.
  std::unique_ptr<FileTrans> engine = std::make_unique<FileTrans>();
};

struct TwoHosts {
  static constexpr int kLongEnoughMs = 600'000;

  explicit TwoHosts(uint32_t seed = 1) : simulation(seed) {
    // At this rate a million bytes take at least five seconds, which leaves a test time to step
    // in.
    simulation.network().default_path() = {
        .delay_ms = 10, .mtu = 1500, .bytes_per_second = 200'000};
    alice.peer.LinkWith(&bob.peer);
  }

  void Offer(const std::string& name, const std::string& note = {}) {
    // States left from an earlier offer would end the wait below before the new offer has arrived.
    bob.states.clear();
    ASSERT_TRUE(alice.engine->AddShare(bob.peer.jid(), alice.folder.Text(name), note));
    ASSERT_TRUE(simulation.RunUntil([&] { return !bob.states.empty(); }));
  }
  void Accept(const std::string& name, const std::string& item_path = {}) {
    bob.engine->Accept(bob.id, bob.folder.Text(name), item_path);
  }
  // Returns while the item is moving.
  void Begin(const std::string& name, uint32_t bytes = 100'000) {
    // Bob's progress is not cleared here, so the wait means something only if no earlier transfer
    // of his has reported any.
    Offer(name);
    Accept(name);
    ASSERT_TRUE(simulation.RunUntil(
        [&] { return !bob.progress.empty() && bob.progress.back().done >= bytes; }));
  }
  void Finish() {
    EXPECT_TRUE(simulation.RunUntil([&] { return IsFinal(alice.state()) && IsFinal(bob.state()); },
                                    kLongEnoughMs));
  }
  void ExpectDelivered() {
    Finish();
    EXPECT_EQ(alice.state(), FS_COMPLETE);
    EXPECT_EQ(bob.state(), FS_COMPLETE);
    EXPECT_EQ(alice.error, FSE_NONE);
    EXPECT_EQ(bob.error, FSE_NONE);
    // Whole trees are compared: Alice's folder may hold nothing but what was sent, and Bob's no
    // leftovers. A plain comparison keeps megabytes of content out of a failure message.
    EXPECT_TRUE(test::ReadTree(alice.folder.Text()) == test::ReadTree(bob.folder.Text()));
  }
  // This cuts the path between the hosts, not their accounts: stanzas still arrive, so an offer
  // can be made after it. For silence there, a test calls FallSilent as well.
  void Cut() { simulation.network().Cut(test::IP("10.0.0.1"), test::IP("10.0.0.2")); }

  test::CapturedLog log;
  test::Simulation simulation;
  ShareHost alice{&simulation, "alice@example.org/home", "10.0.0.1"};
  ShareHost bob{&simulation, "bob@example.org/work", "10.0.0.2"};
};

}  // namespace p2p
