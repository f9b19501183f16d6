#include "services/query/folder_listing.h"

#include "base/io/directory_iterator.h"
#include "base/io/filesystem.h"
#include "base/io/native_file.h"

namespace services {
namespace {

void SetTimes(const std::optional<base::FileInfo>& info, ListedItem* item) {
  if (!info) return;
  item->create_time = base::native::ToLocalTime(info->create_time);
  item->modify_time = base::native::ToLocalTime(info->modify_time);
}

// Counts what stands directly in the folder.
void CountFolder(const base::Pathname& path, ListedItem* folder) {
  base::DirectoryIterator entry;
  for (bool more = entry.Iterate(path); more; more = entry.Next()) {
    if (entry.IsDots()) continue;
    ++folder->objects;
    folder->size += entry.FileSize();
  }
}

ListedFolder DescribeFolder(const std::string& path) {
  ListedFolder folder;
  folder.path = path;
  const std::optional<base::FileInfo> info = base::Filesystem::GetFileInfo(base::Pathname(path));
  if (info && info->kind == base::FileKind::kFolder) SetTimes(info, &folder);
  return folder;
}

}  // namespace

ListedFolder ListFolder(const std::string& path) {
  ListedFolder folder = DescribeFolder(path);
  base::DirectoryIterator entry;
  for (bool more = entry.Iterate(base::Pathname(path)); more; more = entry.Next()) {
    if (entry.IsDots()) continue;
    ListedItem item{entry.Name(), !entry.IsDirectory(), entry.FileSize()};
    SetTimes(entry.Info(), &item);
    if (entry.IsDirectory()) CountFolder(entry.Path(), &item);
    folder.size += item.size;
    folder.entries.push_back(std::move(item));
  }
  folder.objects = folder.entries.size();
  return folder;
}

ListedFolder SummarizeFolder(const std::string& path) {
  ListedFolder folder = DescribeFolder(path);
  CountFolder(base::Pathname(path), &folder);
  return folder;
}

}  // namespace services
