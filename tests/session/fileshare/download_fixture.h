// A download whose sender is the test.

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/fileshare/share_download.h"
#include "tests/support/captured_log.h"
#include "tests/support/folder_tree.h"
#include "tests/support/scripted_stream.h"
#include "tests/support/simulation.h"
#include "tests/support/temp_folder.h"

namespace p2p {

inline std::string Answer(int status, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) +
         " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class ScriptedDownload : public base::StreamPool, public base::HasSlots {
 public:
  // The first item is written to `chosen`, if that is given. All are saved in `folder`.
  void Start(const FileShareManifest& manifest, const std::string& chosen = {}) {
    items_.offer.manifest = manifest;
    items_.offer.source_path = "/s/";
    items_.local_folder = folder.Text();
    items_.local_manifest = manifest;
    items_.item_paths.resize(manifest.size());
    if (!chosen.empty()) items_.item_paths[0] = folder.Text(chosen);

    download_.SignalFileStart.Connect(this, [this](const std::string& path, int, int) {
      started.push_back(path);
      if (stop_at_start) download_.Stop();
    });
    download_.SignalFileDone.Connect(
        this, [this](const std::string& path, int, int) { saved.push_back(path); });
    download_.SignalFinished.Connect(this, [this] { finished = true; });
    download_.SignalFailed.Connect(this, [this](FileShareError error) { failure = error; });
    download_.Start();
  }
  void StartFile(uint32_t size, const std::string& chosen = {}) {
    FileShareManifest manifest;
    manifest.AddFile("a.txt", size);
    Start(manifest, chosen);
  }
  // The archives of these tests hold no more than five bytes.
  void StartFolder(const std::string& chosen = {}, const std::string& name = "d",
                   uint32_t size = 5) {
    FileShareManifest manifest;
    manifest.AddFolder(name, size);
    Start(manifest, chosen);
  }

  // Then hangs up.
  void Reply(const std::string& text) {
    sender->Deliver(text);
    sender->HangUp();
  }
  test::FolderTree Tree() const { return test::ReadTree(folder.Text()); }

  test::TempFolder folder;
  bool stop_at_start = false;  // As a host may, from inside the signal.
  test::ScriptedStream* sender = nullptr;
  std::vector<std::string> started;
  std::vector<std::string> saved;
  bool finished = false;
  std::optional<FileShareError> failure;

 private:
  std::unique_ptr<base::StreamInterface> RequestConnectedStream(const base::SocketAddress&,
                                                                int*) override {
    auto stream = std::make_unique<test::ScriptedStream>();
    sender = stream.get();
    return stream;
  }
  void ReturnConnectedStream(std::unique_ptr<base::StreamInterface> stream) override {
    returned_.push_back(std::move(stream));
  }

  test::CapturedLog log_;
  test::Simulation simulation_;
  std::vector<std::unique_ptr<base::StreamInterface>> returned_;
  SharedItems items_;
  ShareProgress progress_{simulation_.thread(), &items_.manifest()};
  ShareDownload download_{&items_, &progress_, this, "alice@example.org/home", "pcp"};
};

}  // namespace p2p
