// The serving side against literal requests.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/io/memory_stream.h"
#include "session/fileshare/share_server.h"
#include "tests/support/captured_log.h"
#include "tests/support/scripted_stream.h"
#include "tests/support/simulation.h"
#include "tests/support/temp_folder.h"

namespace p2p {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

class ShareServerTest : public testing::Test, public base::HasSlots {
 protected:
  // The manifest and the disk differ on purpose: the file secret exists but is not offered, while
  // gone and gone too are offered but do not exist. The folder's size of 15 is the 4 bytes of held
  // and the 11 of half.
  ShareServerTest() {
    folder_.Write("a b", "0123456789");
    folder_.Write("secret", "x");
    folder_.Write("d/held", "HELD");
    folder_.Write("d/half", "FIRSTSECOND");
    items_.is_sender = true;
    items_.local_folder = folder_.Text();
    items_.offer.source_path = "/s/";
    items_.offer.preview_path = "/p/";
    items_.offer.manifest.AddImage("a b", 10, 16, 16);
    items_.offer.manifest.AddFolder("d", 15);
    items_.offer.manifest.AddFile("gone", 1);
    items_.offer.manifest.AddFolder("gone too", 1);
    auto stream = std::make_unique<test::ScriptedStream>();
    // The server owns the stream after the move, so the plain pointer has to be taken before it
    // and is good only while the server keeps the stream.
    client_ = stream.get();
    server_.ServeLocal(std::move(stream));
  }

  // Nothing runs between delivering the request and taking the answer, so the server has to answer
  // within Deliver. A test's requests share one connection, which must stay usable after an error
  // too.
  std::string Get(const std::string& path, const std::string& header = "X: y") {
    client_->Deliver("GET " + path + " HTTP/1.1\r\n" + header + "\r\n\r\n");
    return client_->TakeWritten();
  }

  test::CapturedLog log_;
  test::Simulation simulation_;
  test::TempFolder folder_;
  SharedItems items_;
  // Progress and server hold pointers to the members above them, so the order of declaration
  // matters: the server goes first and the items outlive it.
  ShareProgress progress_{simulation_.thread(), &items_.manifest()};
  ShareServer server_{&items_, &progress_};
  test::ScriptedStream* client_;
};

TEST_F(ShareServerTest, ServesAFileFromTheStartOfTheRange) {
  const struct {
    const char* header;
    const char* status;
    std::string body;
  } cases[] = {
      {"X: y", "200", "0123456789"},
      {"Range: bytes=4-", "206", "456789"},
      {"Range: bytes=4-5", "206", "456789"},
      {"Range: bytes=10-", "206", ""},
      {"Range: bytes=-3", "206", "0123456789"},
      {"Range: lines=3-", "206", "0123456789"},
  };
  // Only the start of a range counts: 4-5 is answered up to the end of the file. A start equal to
  // the size gives an empty 206, and a range without a usable start gives the whole file, still as
  // 206.
  for (const auto& row : cases) {
    EXPECT_THAT(Get("/s/a%20b?ignored", row.header),
                AllOf(StartsWith(std::string("HTTP/1.1 ") + row.status),
                      HasSubstr("Accept-Ranges: bytes\r\n"),
                      HasSubstr("Content-Type: application/octet-stream\r\n"),
                      HasSubstr("Content-Length: " + std::to_string(row.body.size()) + "\r\n"),
                      EndsWith("\r\n\r\n" + row.body)));
  }
  // The file has 10 bytes, so 11 is past its end. The second start is 2^32 + 1, which cut to 32
  // bits would become 1 and be served.
  for (const char* range : {"Range: bytes=11-", "Range: bytes=4294967297-"}) {
    EXPECT_THAT(Get("/s/a%20b", range), AllOf(StartsWith("HTTP/1.1 416"), EndsWith("\r\n\r\n")));
  }
  EXPECT_EQ(progress_.bytes_done(), 0u) << "a local program is not the receiver";
}

TEST_F(ShareServerTest, ServesNothingButTheOfferedItemsUnderTheOfferedPath) {
  // An entry of an offered folder has no path of its own, escaped or not: the folder is served as
  // one archive. What is offered but gone from the disk gets the same answer as what was not
  // offered.
  for (const char* path : {"/s/secret", "/x/a%20b", "/a%20b", "/s/", "/s/d/held", "/s/d%2fheld",
                           "/s/d/../secret", "/s/gone", "/s/gone%20too"}) {
    EXPECT_THAT(Get(path), StartsWith("HTTP/1.1 404")) << path;
  }
}

TEST_F(ShareServerTest, LeavesOutOfAFolderWhatTheReceiverHolds) {
  EXPECT_THAT(Get("/s/d"), AllOf(StartsWith("HTTP/1.1 200"), HasSubstr("application/x-tar"),
                                 HasSubstr("HELD"), HasSubstr("FIRST"), Not(HasSubstr("secret"))));
  // The receiver says that it holds 5 bytes of half, so FIRST is left out and SECOND is sent. It
  // holds all 4 bytes of held, which is left out entirely. The backslash in the name is read as a
  // slash.
  EXPECT_THAT(Get("/s/d", "Terrorist: 2|d\\half,5,0|d/held,4,0|"),
              AllOf(StartsWith("HTTP/1.1 206"), HasSubstr("SECOND"), Not(HasSubstr("HELD")),
                    Not(HasSubstr("FIRST"))));
}

TEST_F(ShareServerTest, APreviewIsAskedForWithinLimitsAndNeverWaitedFor) {
  std::vector<std::pair<int, int>> asked;
  bool answer = false;
  server_.SignalResampleImage.Connect(
      this, [&](const std::string& path, int width, int height, base::HttpTransaction* request) {
        EXPECT_EQ(path, folder_.Text("a b"));
        asked.emplace_back(width, height);
        // Returning without an answer stands for a host that has no image ready: the request must
        // then end in a 404 at once.
        if (!answer) return;
        server_.ResampleComplete(std::make_unique<base::MemoryStream>("small"), request, true);
      });
  // Only the first of these reaches the host, with 5000 by 0 brought to 1024 by 1. The others lack
  // a figure, give height before width, or name a folder, and so leave no entry in the list
  // checked at the end.
  for (const char* path : {"/p/a%20b?width=5000&height=0", "/p/a%20b", "/p/a%20b?width=1",
                           "/p/a%20b?height=1&width=1", "/p/d?width=1&height=1"}) {
    EXPECT_THAT(Get(path), StartsWith("HTTP/1.1 404")) << path;
  }
  answer = true;
  EXPECT_THAT(Get("/p/a%20b?width=20&height=30"),
              AllOf(StartsWith("HTTP/1.1 200"), EndsWith("\r\n\r\nsmall")));
  EXPECT_THAT(asked, ElementsAre(std::pair(1024, 1), std::pair(20, 30)));
}

}  // namespace
}  // namespace p2p
