// No archive may change anything outside the unpacker's root, whatever links stand there.
//
// Random bytes rarely make a header, so the input is unpacked twice: as it is, and with each of its
// lines as the path of a well-formed entry.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/text/ascii.h"
#include "http/tar_format.h"
#include "http/tar_stream.h"
#include "tests/support/captured_log.h"
#include "tests/support/folder_tree.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Deep, so that an entry which climbs out is noticed before it leaves the scratch folder.
constexpr char kParent[] = "1/2/3/";

std::string ArchiveOfPaths(std::string_view lines) {
  std::string archive;
  for (const std::string& line : base::SplitString(lines, "\n")) {
    archive += test::TarEntry(line.substr(0, base::kTarMaxPathLength),
                              line.ends_with('/') ? "" : "payload");
  }
  return archive + test::TarEnd();
}

void Check(std::string_view archive, const base::ResumeListing& listing) {
  const test::TempFolder scratch;
  const std::string parent = scratch.Text(kParent);
  const std::string root = parent + "root/";
  test::WriteFile(parent + "out/secret", "old");
  const test::FolderTree before = test::ReadTree(scratch.Text());

  test::WriteFile(root + "part", "old");
  fs::create_directory_symlink("../out", root + "door");
  fs::create_symlink("../out/secret", root + "soft");
  fs::create_symlink("../out/new", root + "loose");
  fs::create_hard_link(parent + "out/secret", root + "hard");

  base::TarStream unpacker;
  unpacker.set_listing(listing);
  if (!unpacker.Open(root, /*read=*/false)) std::abort();
  unpacker.WriteAll(archive.data(), archive.size());
  unpacker.Close();

  fs::remove_all(root);
  if (test::ReadTree(scratch.Text()) != before) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const test::CapturedLog quiet;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  base::ResumeListing listing;
  if (size % 2 == 1) listing = test::ListingOf({{"part", "old"}, {"soft", "old"}, {"hard", "old"}});
  Check(input, listing);
  Check(ArchiveOfPaths(input), listing);
  return 0;
}
