#include <gmock/gmock.h>

#include "base/io/filesystem.h"
#include "base/net/socket_server.h"
#include "base/thread/thread.h"
#include "http/http_listen_server.h"
#include "http/tar_stream.h"
#include "tests/lab/process.h"
#include "tests/support/byte_pattern.h"
#include "tests/support/captured_log.h"
#include "tests/support/folder_tree.h"

namespace base {
namespace {

// Serves the files of a folder by name, the folder as an archive under /archive, and the request's
// body under /echo.
class ServerLab : public testing::Test, public HasSlots {
 protected:
  ServerLab() {
    std::string large;
    for (int part = 0; part < 100; ++part) large += test::BytePattern(part, SIZE_MAX);
    test::WriteTree(site, {{"large", large},
                           {"empty", ""},
                           {"a/b/with a blank.txt", "text"},
                           {"a/Grüße", std::string(512, 'x')},
                           {"hollow/", ""}});
    server.SignalRequest.Connect(this, &ServerLab::OnRequest);
  }

  void SetUp() override {
    SocketAddress address;
    ASSERT_EQ(server.Listen(SocketAddress(lab::kServerIp, 0)), 0);
    ASSERT_TRUE(server.GetAddress(&address));
    origin = "http://" + address.ToString();
    HttpListenServer second(thread.socketserver()->CreateAsyncSocket(SocketType::kStream));
    EXPECT_EQ(second.Listen(address), SocketError::kAddressInUse);
    EXPECT_FALSE(second.GetAddress(&address));
  }

  void OnRequest(HttpServer*, HttpTransaction* transaction) {
    connections.push_back(transaction->connection_id);
    HttpRequestData& request = transaction->request;
    if (request.path == "/archive") {
      auto archive = std::make_unique<TarStream>();
      archive->Open(site, /*read=*/true);
      transaction->response.SetSuccess("application/x-tar", std::move(archive));
    } else if (request.path == "/echo") {
      request.document->Rewind();
      transaction->response.SetSuccess("text/plain", std::move(request.document));
    } else {
      transaction->response.SetSuccess("application/octet-stream",
                                       Filesystem::OpenFile(Pathname(site + request.path), "rb"));
    }
    server.Respond(transaction);
  }

  // Runs a script in the folder `fetched` while the server serves. It finds the server in $O.
  void RunScript(const std::string& script) {
    lab::Process shell({"bash", "-ceo", "pipefail",
                        "cd " + fetched + "; O=" + origin +
                            "; get() { curl -sSf --noproxy '*' \"$@\"; }; " + script});
    ASSERT_TRUE(lab::WaitFor([&] { return thread.ProcessMessages(10) && !shell.running(); }));
    ASSERT_EQ(shell.Finish(), 0);
  }

  AutoThread thread;
  const std::string site = lab::NewFolder("site").string() + "/";
  const std::string fetched = lab::NewFolder("fetched").string() + "/";
  HttpListenServer server{thread.socketserver()->CreateAsyncSocket(SocketType::kStream)};
  std::string origin;
  std::vector<int> connections;
};

TEST_F(ServerLab, CurlKeepsItsConnectionUnlessItSpeaksTheOldVersion) {
  RunScript(
      "get -o 1 $O/large -o 2 $O/empty -o 3 $O/large;"
      "get --http1.0 -o 4 $O/large -o 5 $O/large;"
      "get -H 'Transfer-Encoding: chunked' -d hello -o 6 $O/echo");
  const std::string large = lab::ReadFile(site + "large");
  EXPECT_TRUE(
      test::ReadTree(fetched) ==
      (test::FolderTree{
          {"1", large}, {"2", ""}, {"3", large}, {"4", large}, {"5", large}, {"6", "hello"}}));
  EXPECT_THAT(connections, testing::ElementsAre(1, 1, 1, 2, 3, 4));
}

TEST_F(ServerLab, GnuTarExtractsTheChunkedArchiveThatCurlFetches) {
  RunScript("get $O/archive | tar -x --no-same-owner");
  EXPECT_TRUE(test::ReadTree(fetched) == test::ReadTree(site));
}

TEST(ArchiveLab, AFullDiskIsNeverTakenForAWholeFolder) {
  const test::CapturedLog quiet;
  // The second fails only with the last byte of the last file.
  for (const size_t size : {60'000, 16'385}) {
    const lab::SmallDisk disk(16'384);
    const std::string archive = test::TarEntry("f", test::BytePattern(0, size)) + test::TarEnd();
    TarStream unpacker;
    ASSERT_TRUE(unpacker.Open(disk.path().string(), /*read=*/false));
    int error = 0;
    EXPECT_EQ(unpacker.WriteAll(archive.data(), archive.size(), nullptr, &error),
              StreamResult::kError);
    EXPECT_EQ(HttpErrorFromDocument(error), HTTP_ERR_DISK_FULL);
    EXPECT_FALSE(unpacker.complete());
  }
}

}  // namespace
}  // namespace base
