/*
 * Builds files and folders with repeatable content, and turns an item into a map from path to
 * hash, so that two items can be compared as two maps. The folder makers write each file through
 * MakeFile, and Hashes calls Hash for the item and for each entry below it. LeftOut and TotalSize
 * stand alone: one parses a note, the other adds up sizes on disk. A file that cannot be written
 * or read throws through CheckSystem.
 */
#include "tests/lab/items.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "base/text/hex.h"
#include "tests/lab/lab.h"

namespace lab {
namespace {

namespace fs = std::filesystem;

constexpr struct {
  const char* path;
  uint64_t size;
} kNestedFiles[] = {
    {"read me.txt", 100}, {"Größe & Maß.txt", 512},       {"照片/夏天/海.jpg", 700'001},
    {"照片/夏天/空", 0},  {"照片/100%, +1.png", 300'000}, {"Документы/отчёт 📎.doc", 511},
};
constexpr char kEmptyFolder[] = "Документы/κενό";

std::string Hash(const fs::path& path) {
  // Links come first, because is_directory follows them and would take a link to a folder for the
  // folder.
  if (fs::is_symlink(path) || fs::is_other(path)) return "special";
  if (fs::is_directory(path)) return "folder";
  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit(hash.get(), EVP_sha256());
  std::ifstream file(path, std::ios::binary);
  CheckSystem(file.is_open(), "read " + path.string());
  std::string block(kMebibyte, '\0');
  // The last read fails for want of bytes but still leaves some in the block, so gcount decides
  // and not the stream's state. An empty file makes no pass and gets the hash of no bytes.
  while (file.read(block.data(), std::ssize(block)).gcount() > 0) {
    EVP_DigestUpdate(hash.get(), block.data(), file.gcount());
  }
  unsigned size = 0;
  EVP_DigestFinal(hash.get(), reinterpret_cast<unsigned char*>(block.data()), &size);
  return base::HexEncode(block.substr(0, size));
}

}  // namespace

fs::path MakeFile(const fs::path& path, uint64_t size) {
  std::mt19937_64 random(fs::hash_value(path.filename()));
  constexpr size_t kBlockBytes = 4096;
  std::vector<uint64_t> block(kBlockBytes / sizeof(uint64_t));
  // By reference, so that the draws in the loop go on after these 512 instead of repeating them.
  std::generate(block.begin(), block.end(), std::ref(random));

  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  // A size of 700,001 gives 170 whole blocks and one of 3,681 bytes. A size of 0 writes nothing,
  // but the stream has created the file.
  for (uint64_t offset = 0; offset < size; offset += kBlockBytes) {
    // That is enough to tell any two blocks apart, and far quicker than filling each anew.
    block.front() = random();
    file.write(reinterpret_cast<const char*>(block.data()),
               static_cast<std::streamsize>(std::min<uint64_t>(kBlockBytes, size - offset)));
  }
  CheckSystem(file.flush().good(), "write " + path.string());
  return path;
}

fs::path MakeAwkwardFolder(const fs::path& path) {
  for (const std::string& name : kNamesOnlyLinuxHolds) MakeFile(path / name, name.size() * 1000);
  for (const char* name : {"ok.txt", "Grüße 日本語 🎉", ".hidden", " a;b,c=d[e]{f}~%41"}) {
    MakeFile(path / name, 3000);
  }
  MakeFile(path / "back\\slash folder" / "inner", 100);
  for (const char* name : kNamesOnlyLinuxHoldsInAFolder) MakeFile(path / name, 100);
  fs::create_directories(path / "empty folder");
  return path;
}

fs::path MakeNestedFolder(const fs::path& path) {
  for (const auto& file : kNestedFiles) MakeFile(path / file.path, file.size);
  fs::create_directories(path / kEmptyFolder);
  return path;
}

std::map<std::string, std::string> Hashes(const fs::path& item) {
  if (!fs::exists(item)) return {};
  // The item itself is resolved, so a link to a folder counts as "folder" here, while links below
  // it stay "special".
  std::map<std::string, std::string> hashes = {{".", Hash(fs::canonical(item))}};
  if (!fs::is_directory(item)) return hashes;
  for (const fs::path& path : fs::recursive_directory_iterator(item)) {
    hashes[path.lexically_relative(item)] = Hash(path);
  }
  return hashes;
}

std::optional<std::set<std::string>> LeftOut(const std::string& note) {
  constexpr std::string_view kHeading = "left out:\n";
  if (!note.starts_with(kHeading)) return std::nullopt;
  std::set<std::string> paths;
  std::string_view rest = std::string_view(note).substr(kHeading.size());
  while (!rest.empty()) {
    // Without a last newline, find gives npos, which is cut to what is left: "a\nb" yields "a",
    // then "b". The heading alone gives an empty set, not nullopt.
    const size_t end = std::min(rest.find('\n'), rest.size());
    paths.emplace(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return paths;
}

uint64_t TotalSize(const fs::path& item) {
  // With an error code nothing throws when an entry vanishes between listing and measuring; it
  // then adds 0. A folder also fails here, and so reaches the loop.
  std::error_code error;
  const uint64_t size = fs::file_size(item, error);
  if (!error) return size;
  uint64_t sum = 0;
  for (fs::directory_iterator entry(item, error), end; entry != end; entry.increment(error)) {
    sum += TotalSize(*entry);
  }
  return sum;
}

}  // namespace lab
