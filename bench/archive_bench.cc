// Packs and unpacks a tree of many small and a few large files, against GNU tar doing the same.
// Everything lies in the lab's memory file system, so that no disk decides the result.

#include <filesystem>
#include <string>
#include <vector>

#include "base/io/file_stream.h"
#include "bench/figures.h"
#include "http/tar_stream.h"
#include "tests/lab/process.h"
#include "tests/support/byte_pattern.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSmallFiles = 5000;
constexpr int kFilesPerFolder = 50;
constexpr size_t kLargestSmallFile = 8192;
constexpr int kLargeFiles = 4;
constexpr size_t kLargeFileSize = 16 << 20;
constexpr size_t kPieceSize = 65536;  // What the HTTP engine moves at a time.
constexpr int kRounds = 9;
constexpr double kBound = 1.5;

void WriteTree(const fs::path& root) {
  for (int file = 0; file < kSmallFiles; ++file) {
    const fs::path path = root / std::to_string(file / kFilesPerFolder) / std::to_string(file);
    test::WriteFile(path, test::BytePattern(file, file * 37 % kLargestSmallFile));
  }
  std::string large;
  while (large.size() < kLargeFileSize) large += test::BytePattern(0, kLargeFileSize);
  for (int file = 0; file < kLargeFiles; ++file) {
    test::WriteFile(root / ("large" + std::to_string(file)), large);
  }
}

void Transfer(const fs::path& folder, const fs::path& archive, bool pack) {
  base::TarStream tar;
  base::FileStream file;
  std::vector<char> buffer(kPieceSize);
  const bool done = tar.Open(folder.string(), pack) && file.Open(archive, pack ? "wb" : "rb") &&
                    file.DisableBuffering() &&
                    (pack ? Flow(&tar, buffer, &file) : Flow(&file, buffer, &tar)) ==
                        base::StreamResult::kSuccess;
  if (!done || !tar.complete()) throw lab::Error("the archive is not whole");
}

// Times `work`, which makes `output`, after clearing that away.
template <typename Work>
double SecondsToMake(const fs::path& output, bool folder, Work work) {
  fs::remove_all(output);
  if (folder) fs::create_directory(output);
  return bench::Seconds(work);
}

}  // namespace

int main(int /*argc*/, char** argv) {
  lab::Enter(argv);
  const fs::path work = lab::NewFolder("archive");
  const std::string tree = work / "tree";
  const std::string ours = work / "ours.tar";
  const std::string theirs = work / "theirs.tar";
  const std::string unpacked = work / "unpacked";
  WriteTree(tree);

  const auto our_packing = [&] { Transfer(tree, ours, /*pack=*/true); };
  const auto their_packing = [&] { lab::Shell("tar -cf " + theirs + " -C " + tree + " ."); };
  const auto our_unpacking = [&] { Transfer(unpacked, ours, /*pack=*/false); };
  // It is spared the owners, modes and times, which we do not restore either.
  const auto their_unpacking = [&] {
    lab::Shell("tar -xmf " + ours + " --no-same-owner --no-same-permissions -C " + unpacked);
  };

  bench::Figures figures;
  figures.AtMost("pack_vs_gnu_tar",
                 bench::MedianRatio(
                     kRounds, [&] { return SecondsToMake(ours, false, our_packing); },
                     [&] { return SecondsToMake(theirs, false, their_packing); }),
                 kBound);
  figures.AtMost("unpack_vs_gnu_tar",
                 bench::MedianRatio(
                     kRounds, [&] { return SecondsToMake(unpacked, true, our_unpacking); },
                     [&] { return SecondsToMake(unpacked, true, their_unpacking); }),
                 kBound);
  return figures.exit_status();
}
