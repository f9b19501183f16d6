#include "tests/support/folder_tree.h"

#include <stdexcept>

#include "base/io/directory_iterator.h"
#include "base/io/filesystem.h"
#include "http/tar_format.h"
#include "tests/support/temp_folder.h"

namespace test {
namespace {

void ReadFolder(const base::Pathname& folder, const std::string& prefix, FolderTree& tree) {
  base::DirectoryIterator entry;
  for (bool more = entry.Iterate(folder); more; more = entry.Next()) {
    if (entry.IsDots()) continue;
    const std::string path = prefix + entry.Name();
    if (entry.IsDirectory()) {
      tree[path + "/"];
      ReadFolder(entry.Path(), path + "/", tree);
    } else {
      const bool file = entry.Kind() == base::FileKind::kFile;
      tree[path] = file ? ReadFile(entry.Path().pathname()) : "(link)";
    }
  }
}

}  // namespace

FolderTree ReadTree(const std::string& root) {
  FolderTree tree;
  ReadFolder(base::Pathname(root), "", tree);
  return tree;
}

void WriteTree(const std::string& root, const FolderTree& tree) {
  for (const auto& [relative, content] : tree) {
    base::Pathname path(root + relative);
    path.Normalize();
    if (!relative.ends_with('/')) {
      WriteFile(path.pathname(), content);
    } else if (!base::Filesystem::CreateFolder(path)) {
      throw std::runtime_error("cannot create " + path.pathname());
    }
  }
}

base::ResumeListing ListingOf(const FolderTree& tree) {
  base::ResumeListing listing;
  for (const auto& [path, content] : tree) {
    if (!path.ends_with('/')) listing[path].size = static_cast<uint32_t>(content.size());
  }
  return listing;
}

std::string ReadArchive(base::TarStream& producer, size_t piece_size) {
  std::string archive;
  std::string piece(piece_size, '\0');
  size_t count = 0;
  while (producer.Read(piece.data(), piece.size(), &count, nullptr) ==
         base::StreamResult::kSuccess) {
    archive.append(piece, 0, count);
  }
  return archive;
}

std::string TarEntry(std::string_view path, std::string_view data) {
  const auto size = static_cast<uint32_t>(data.size());
  const base::TarBlock header = base::FormatTarHeader({std::string(path), size}, 0);
  return std::string(header.data(), header.size())
      .append(data)
      .append(base::TarPadding(size), '\0');
}

std::string TarEnd() { return std::string(2 * base::kTarBlockSize, '\0'); }

}  // namespace test
