// Transfers that meet a fault at a random moment, and are then resumed.
//
// They run in lanes, side by side. Each lane has two peers and servers of its own, so that a fault
// strikes one transfer alone.

#include <algorithm>
#include <fstream>
#include <future>
#include <iostream>
#include <list>
#include <map>
#include <random>
#include <thread>

#include "tests/lab/soak/form.h"
#include "tests/lab/transfer/hurry.h"
#include "tests/lab/transfer/transfers.h"

namespace lab {
namespace {

enum class Fault { kSenderKilled, kReceiverKilled, kServerKilled, kLinkCut, kDiskFull };
constexpr const char* kFaultNames[] = {"sender_killed", "receiver_killed", "server_killed",
                                       "link_cut", "disk_full"};
constexpr int kFaultCount = std::size(kFaultNames);
constexpr Route kRoutes[] = {Route::kDirect, Route::kStun, Route::kDirect, Route::kRelay};

// The largest item takes two seconds, which is time enough to strike.
constexpr uint64_t kLargestFile = 2 * kMebibyte;
constexpr int kCableKilobits = 16'000;
constexpr uint64_t kDiskBytes = 24 * kMebibyte;
constexpr int kPathFindingMs = 2000;

// How often each thing happened.
using Tally = std::map<std::string, int>;

// A file system whose free room a test takes and gives back.
class Disk : public SmallDisk {
 public:
  Disk() : SmallDisk(kDiskBytes) {}

  void Fill() const {
    const std::string block(kMebibyte, 'x');
    for (std::ofstream file(ballast_); file << block;) {
    }
  }
  // Removing it would not do: a program that another lane has started may have inherited it, open.
  void Clear() const { fs::resize_file(ballast_, 0); }

 private:
  const fs::path ballast_ = path() / "ballast";
};

// One offer of the item, and what each side has said of its end.
struct Attempt : Transfer {
  using Transfer::Transfer;

  // True once `peer` has reported the end. One that was killed keeps what it had said by then.
  bool HasEnded(Peer& peer) {
    std::optional<Words>& end = &peer == &sender ? senders_end : receivers_end;
    if (!end) end = peer.Take({"ended", key});
    if (!reported) reported = receiver.Take({"saved", key});
    return end.has_value();
  }

  std::optional<Words> senders_end;
  std::optional<Words> receivers_end;
  std::optional<Words> reported;
};

bool IsComplete(const std::optional<Words>& end) { return end && end->front() == "complete"; }

// The life of one item, from its first offer until it is saved.
class Round {
 public:
  Round(HurriedPair& pair, uint32_t seed, bool folder, Tally& tally)
      : pair_(pair),
        random_(seed),
        tally_(tally),
        sender_(OneIn(2) ? pair.alice : pair.bob),
        receiver_(&sender_ == &pair.alice ? pair.bob : pair.alice),
        cut_host_(OneIn(2) ? pair.alice_host : pair.bob_host),
        item_(MakeItem(outbox_ / "item é", folder)) {
    MakeNestedFolder(inbox_ / "other things");
    if (OneIn(2)) OneIn(2) ? MakeFile(inbox_ / "item é", 77) : MakeFile(inbox_ / "item é/old", 77);
    before_ = Hashes(inbox_);
  }
  ~Round() { fs::remove_all(outbox_); }

  void Run(Fault fault) {
    Suffer(fault);
    // The resumed transfer is no safer than the first.
    if (!saved() && OneIn(4)) Suffer(static_cast<Fault>(Below(kFaultCount)));
    if (!saved()) {
      Attempt& attempt = Offer();
      Accept(attempt);
      AwaitEnds(attempt);
      EXPECT_TRUE(IsComplete(attempt.receivers_end))
          << testing::PrintToString(attempt.receivers_end);
      EXPECT_TRUE(IsComplete(attempt.senders_end)) << testing::PrintToString(attempt.senders_end);
      Judge(attempt);
    }
    for (Attempt* attempt : deserted_) GiveUp(*attempt, receiver_);
    EXPECT_TRUE(saved());
    EXPECT_FALSE(fs::exists(partial_)) << partial_;
    ExpectNoDamage();
    ++tally_["transfers"];
  }

 private:
  uint64_t Below(uint64_t limit) { return random_() % limit; }
  bool OneIn(int count) { return Below(count) == 0; }
  bool saved() const { return !attempts_.empty() && attempts_.back().reported; }

  fs::path MakeItem(const fs::path& path, bool folder) {
    if (!folder) return MakeFile(path, 1 + Below(kLargestFile));
    MakeNestedFolder(path);
    // A name with a comma has no place in a listing.
    for (const char* name : {"one", "два/two, three"})
      MakeFile(path / name, Below(kLargestFile / 2));
    for (uint64_t count = Below(200); count > 0; --count) {
      MakeFile(path / "small" / std::to_string(count), Below(2048));
    }
    return path;
  }

  Attempt& Offer() { return attempts_.emplace_back(sender_, receiver_, item_); }

  void Accept(Attempt& attempt) {
    if (TotalSize(partial_) > 0) ++tally_["resumed_midway"];
    attempt.Accept(inbox_, partial_);
    partial_ = attempt.partial;
  }

  void Suffer(Fault fault) {
    const std::string name = kFaultNames[static_cast<int>(fault)];
    SCOPED_TRACE(name);
    const uint64_t held = TotalSize(partial_);
    Attempt& attempt = Offer();
    const bool unanswered = OneIn(10);
    if (!unanswered) {
      Accept(attempt);
      AwaitMoment(attempt, held);
    }
    Strike(fault, attempt);
    const bool offer_stands = fault != Fault::kReceiverKilled && fault != Fault::kServerKilled;
    if (unanswered && offer_stands) Accept(attempt);
    Recover(fault, attempt);

    Judge(attempt);
    if (!attempt.reported && fs::exists(partial_)) {
      EXPECT_GE(TotalSize(partial_), held);
    }
    ++tally_[attempt.reported ? "faults_that_came_too_late" : name];
  }

  // While the path is sought, amid the bytes, or as the last of them arrive.
  void AwaitMoment(Attempt& attempt, uint64_t held) {
    if (OneIn(5))
      return std::this_thread::sleep_for(Duration(Below(OneIn(2) ? 10 : kPathFindingMs)));
    const uint64_t missing = TotalSize(item_) - held + 1;
    constexpr uint64_t kLastBytes = 40'000;
    const uint64_t mark =
        held + missing - 1 - Below(OneIn(5) ? std::min(missing, kLastBytes) : missing);
    if (!WaitFor([&] { return TotalSize(partial_) >= mark || attempt.HasEnded(receiver_); },
                 kLongPatience)) {
      throw Error("stuck at " + std::to_string(TotalSize(partial_)) + " bytes before any fault");
    }
  }

  void Strike(Fault fault, Attempt& attempt) {
    switch (fault) {
      case Fault::kSenderKilled:
        return KillAndRestart(sender_, attempt);
      case Fault::kReceiverKilled:
        deserted_.clear();
        return KillAndRestart(receiver_, attempt);
      case Fault::kServerKilled:
        return pair_.prosody.Kill();
      case Fault::kLinkCut:
        return cut_host_.Cut();
      case Fault::kDiskFull:
        return disk_.Fill();
    }
  }

  // Returns when all is ready for the next attempt.
  void Recover(Fault fault, Attempt& attempt) {
    switch (fault) {
      case Fault::kSenderKilled:
        // The sender may well try again while the receiver still has the partial item open.
        return OneIn(2) ? deserted_.push_back(&attempt) : GiveUp(attempt, receiver_);
      case Fault::kReceiverKilled:
        return GiveUp(attempt, sender_);
      case Fault::kServerKilled:
        AwaitEnds(attempt);
        return RestartServer();
      case Fault::kLinkCut:
        for (Peer* peer : {&sender_, &receiver_}) GiveUpOffline(attempt, *peer);
        return cut_host_.Restore();
      case Fault::kDiskFull:
        AwaitEnds(attempt);
        return disk_.Clear();
    }
  }

  static void KillAndRestart(Peer& victim, Attempt& attempt) {
    victim.process().Kill();
    attempt.HasEnded(victim);
    victim.Restart();
    victim.LogIn();
  }

  void RestartServer() {
    pair_.prosody.Restart();
    for (Peer* peer : {&sender_, &receiver_}) {
      peer->LogOut();
      peer->LogIn();
    }
  }

  // The survivor must come to an end by its own time-outs.
  static void GiveUp(Attempt& attempt, Peer& survivor) {
    AwaitEnd(attempt, survivor, [&] { Hurry(survivor, kClockStepSeconds); });
  }

  static void GiveUpOffline(Attempt& attempt, Peer& peer) {
    AwaitEnd(attempt, peer, [&] {
      StepClock(peer);
      std::this_thread::sleep_for(Duration(20));
    });
  }

  void AwaitEnds(Attempt& attempt) {
    for (Peer* peer : {&sender_, &receiver_}) AwaitEnd(attempt, *peer, [] {});
  }

  static void AwaitEnd(Attempt& attempt, Peer& peer, const std::function<void()>& meanwhile) {
    const auto ended = [&] {
      meanwhile();
      return attempt.HasEnded(peer);
    };
    if (WaitFor(ended)) return;
    throw Error("the transfer never ended for the " +
                std::string(&peer == &attempt.sender ? "sender" : "receiver") + ", at " +
                std::to_string(TotalSize(attempt.partial)) + " bytes: " + attempt.key);
  }

  void Judge(Attempt& attempt) {
    attempt.HasEnded(receiver_);
    if (IsComplete(attempt.senders_end) || IsComplete(attempt.receivers_end)) {
      EXPECT_TRUE(attempt.reported) << "complete, but not saved";
    }
    if (attempt.reported) {
      EXPECT_EQ(Hashes(attempt.reported->front()), Hashes(item_));
    }
    ExpectNoDamage();
  }

  // What was there is untouched. All that is new is the partial item, or a whole one: a receiver
  // may be killed before it can tell of that.
  void ExpectNoDamage() {
    EXPECT_THAT(Hashes(inbox_), testing::IsSupersetOf(before_));
    for (const fs::path& path : fs::directory_iterator(inbox_)) {
      std::error_code absent;
      if (before_.contains(path.filename()) || fs::equivalent(path, partial_, absent)) continue;
      EXPECT_EQ(Hashes(path), Hashes(item_)) << path;
    }
  }

  HurriedPair& pair_;
  std::mt19937 random_;
  Tally& tally_;
  Peer& sender_;
  Peer& receiver_;
  Host& cut_host_;
  const fs::path outbox_ = NewFolder("outbox");
  const fs::path item_;
  const Disk disk_;
  const fs::path inbox_ = disk_.path() / "inbox";
  std::map<std::string, std::string> before_;
  fs::path partial_;
  std::list<Attempt> attempts_;
  // Those that the receiver has yet to give up.
  std::vector<Attempt*> deserted_;
};

// Any ten transfers in a row have each fault, for a file and for a folder.
Tally RunLane(int lane, int rounds, uint32_t seed) {
  HurriedPair pair(kRoutes[lane % std::size(kRoutes)]);
  pair.bob_host.Shape(kCableKilobits);
  Tally tally;
  for (int round = 0; round < rounds; ++round) {
    const int number = lane * rounds + round;
    SCOPED_TRACE(testing::Message() << "transfer " << number);
    try {
      Round(pair, seed + number, /*folder=*/number % 2 == 1, tally)
          .Run(static_cast<Fault>(number % kFaultCount));
    } catch (const Error& error) {
      ADD_FAILURE() << error.what();
      break;
    }
  }
  return tally;
}

TEST(TransferFaults, WhatIsSavedIsIdenticalAndNothingIsDamaged) {
  const int lane_count = ByForm(5, 20);
  const int rounds = ByForm(2, 10);
  const uint32_t seed = NewRandom()();
  std::vector<std::future<Tally>> lanes;
  for (int lane = 0; lane < lane_count; ++lane) {
    lanes.push_back(std::async(std::launch::async, RunLane, lane, rounds, seed));
  }

  Tally total;
  for (std::future<Tally>& lane : lanes) {
    for (const auto& [name, count] : lane.get()) total[name] += count;
  }
  for (const auto& [name, count] : total) std::cout << name << ' ' << count << '\n';
  EXPECT_EQ(total["transfers"], lane_count * rounds);
  EXPECT_GT(total["resumed_midway"], 0);
}

}  // namespace
}  // namespace lab
