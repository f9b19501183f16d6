// More bytes than a signed 32-bit number counts in a file, and than an unsigned one in a tunnel.

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "tests/lab/desktop_side.h"
#include "tests/lab/soak/form.h"
#include "tests/lab/transfer/transfers.h"

namespace lab {
namespace {

using testing::_;
using testing::ElementsAre;

constexpr uint64_t kGibibyte = 1024 * kMebibyte;
// Progress counts headers too, and the sender's starts over once it has read the request.
constexpr uint64_t kRequestBytes = 1000;

Duration Patience() { return ByForm<Duration>(kLongPatience, std::chrono::minutes(30)); }

// The lab's own folders are in memory, so this one lies beside the test program.
class VolumeTest : public testing::Test {
 protected:
  ~VolumeTest() override { fs::remove_all(folder_); }

  // mkdtemp replaces the six X in place, so the string must be writable, and it holds the real
  // name afterwards.
  static fs::path MakeFolder() {
    std::string path = Program("volume-XXXXXX");
    CheckSystem(mkdtemp(path.data()) != nullptr, "create " + path);
    return path;
  }

  // Sends one item from alice to bob and checks its end on both sides, its content and its
  // progress. With a partial file, only the bytes beyond it count as carried in the printed
  // figure.
  void Deliver(const std::string& figure, const fs::path& item, const fs::path& partial = {}) {
    SCOPED_TRACE(figure);
    const uint64_t size = TotalSize(item);
    const uint64_t held = TotalSize(partial);
    Transfer transfer(pair_.alice, pair_.bob, item);
    EXPECT_EQ(transfer.offer.at(3), std::to_string(size));
    const auto start = std::chrono::steady_clock::now();
    transfer.Accept(inbox_, partial);
    // The long wait belongs here, where the bytes travel. A fatal failure leaves only this method,
    // so a caller that builds on the saved file must check for it.
    ASSERT_THAT(pair_.bob.Await({"ended", transfer.key}, Patience()),
                ElementsAre("complete", "none", _));
    const std::chrono::duration<double> time = std::chrono::steady_clock::now() - start;
    std::cout << figure << ": " << size - held << " bytes in " << time.count() << " s" << std::endl;

    EXPECT_THAT(transfer.EndOf(pair_.alice), ElementsAre("complete", "none", _));
    EXPECT_EQ(Hashes(transfer.saved), Hashes(item));
    for (Peer* peer : {&pair_.alice, &pair_.bob}) ExpectSteadyProgress(*peer, transfer, held);
  }

  // Takes every progress report of the transfer out of the peer's journal. The amounts may repeat
  // but never fall, and never exceed the item's size.
  static void ExpectSteadyProgress(Peer& peer, const Transfer& transfer, uint64_t held) {
    const uint64_t size = TotalSize(transfer.item);
    // A resumed transfer starts at what was held. With 3 MiB and nine tenths kept, the first
    // report that counts must show at least 2831148 of 3145728 bytes.
    uint64_t before = held;
    while (const auto progress = peer.Take({"progress", transfer.key})) {
      const uint64_t done = std::stoull(progress->at(0));
      if (done < kRequestBytes) continue;
      ASSERT_THAT(done, testing::AllOf(testing::Ge(before), testing::Le(size))) << peer.jid();
      ASSERT_EQ(progress->at(1), std::to_string(size));
      before = done;
    }
  }

  const fs::path folder_ = MakeFolder();
  const fs::path inbox_ = folder_ / "inbox";
  PeerPair pair_{Route::kDirect};
};

TEST_F(VolumeTest, AHugeFileArrivesWholeAloneResumedAndInAFolder) {
  // The large form has 3221225472 bytes, above the signed limit of 2147483647 and below
  // 4294967296.
  const uint64_t size = 3 * ByForm(kMebibyte, kGibibyte);
  const fs::path item = MakeFile(folder_ / "folder" / "huge", size);
  fs::create_directory(inbox_);
  // The steps below rename the saved file, so they make no sense unless this delivery succeeded.
  ASSERT_NO_FATAL_FAILURE(Deliver("file", item));

  const fs::path partial = inbox_ / "partial";
  // Renaming also frees the name "huge", under which the resumed file is then saved.
  fs::rename(inbox_ / "huge", partial);
  // In the large form this keeps 2899102923 bytes, so that the offset to resume from is itself
  // beyond the signed range.
  fs::resize_file(partial, size / 10 * 9);
  Deliver("resumed", item, partial);

  fs::remove(inbox_ / "huge");
  Deliver("folder", item.parent_path());
}

TEST_F(VolumeTest, ATunnelOutlastsItsSequenceNumbersInBothDirections) {
  // In the large form this is 4563402752 bytes, some 268 million more than 32 bits can count, so
  // sequence numbers wrap in each direction.
  const std::string size = std::to_string(ByForm(kMebibyte, kGibibyte) * 17 / 4);
  DesktopSide server(pair_.alice, "server");
  DesktopSide viewer(pair_.bob, "viewer");
  server.Connect(viewer);

  // Both are started before either is awaited, so that the two directions run at the same time.
  for (Peer* peer : {&pair_.alice, &pair_.bob}) peer->Do({"desktop-exchange", size, size});
  for (Peer* peer : {&pair_.alice, &pair_.bob}) {
    const Words exchanged = peer->Await({"desktop-exchanged"}, Patience());
    ASSERT_THAT(exchanged, ElementsAre(size, size, _));
    std::cout << "tunnel: " << size << " bytes each way in " << exchanged[2] << " s" << std::endl;
  }
}

}  // namespace
}  // namespace lab
