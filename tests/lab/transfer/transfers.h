// What the tests of file transfer share.

#pragma once

#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "tests/lab/items.h"
#include "tests/lab/peer_pair.h"

namespace lab {

namespace fs = std::filesystem;

// For what takes long under a sanitizer on a busy machine.
inline constexpr Duration kLongPatience = std::chrono::seconds(200);

// One transfer as both of its ends see it. It is made once the offer has arrived.
struct Transfer {
  Transfer(Peer& sender, Peer& receiver, const fs::path& item, const std::string& note = "")
      : sender(sender),
        receiver(receiver),
        item(item),
        key(sender.Do({"send", receiver.jid(), item, note})),
        offer(receiver.Await({"offer", key})) {}

  // `resumed` is the `partial` of an earlier attempt.
  void Accept(const fs::path& folder, const fs::path& resumed = {}, const std::string& note = "") {
    saved = folder / item.filename();
    receiver.Do({"accept", key, saved, resumed, note});
    partial = receiver.Await({"started", key}).at(0);
  }

  void AwaitBytes(uint64_t count) const {
    if (WaitFor([&] { return TotalSize(partial) >= count; }, kLongPatience)) return;
    throw Error(partial.string() + " stopped at " + std::to_string(TotalSize(partial)) + " bytes");
  }

  // The final state, the error and the note.
  Words EndOf(Peer& peer) const { return peer.Await({"ended", key}, kLongPatience); }

  void ExpectWhole() const {
    SCOPED_TRACE(item);
    using testing::_;
    ASSERT_THAT(EndOf(receiver), testing::ElementsAre("complete", "none", _));
    EXPECT_THAT(EndOf(sender), testing::ElementsAre("complete", "none", _));
    EXPECT_EQ(receiver.Take({"saved", key}), Words{saved});
    EXPECT_EQ(Hashes(saved), Hashes(item));
    EXPECT_FALSE(fs::exists(partial));
  }

  Peer& sender;
  Peer& receiver;
  const fs::path item;
  const std::string key;
  const Words offer;
  fs::path partial;
  fs::path saved;
};

class TransferTest : public testing::Test {
 protected:
  ~TransferTest() override {
    fs::remove_all(outbox_);
    fs::remove_all(inbox_);
  }

  const fs::path outbox_ = NewFolder("outbox");
  const fs::path inbox_ = NewFolder("inbox");
};

}  // namespace lab
