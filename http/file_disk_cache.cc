#include "http/file_disk_cache.h"

#include "base/io/directory_iterator.h"
#include "base/io/filesystem.h"

namespace base {

bool FileDiskCache::InitializeEntries() {
  DirectoryIterator entry;
  for (bool more = entry.Iterate(folder()); more; more = entry.Next()) {
    if (entry.Kind() != FileKind::kFile || !entry.Info()) continue;
    AddStoredFile(entry.Path(), entry.Info()->size, entry.Info()->modify_time);
  }
  return !entry.failed();
}

bool FileDiskCache::PurgeFiles() {
  DirectoryIterator entry;
  for (bool more = entry.Iterate(folder()); more; more = entry.Next()) {
    if (entry.Kind() != FileKind::kFile || !IsStreamFile(entry.Path())) continue;
    if (!DeleteFile(entry.Path())) return false;
  }
  return !entry.failed();
}

bool FileDiskCache::FileExists(const Pathname& file) const { return Filesystem::FileExists(file); }

bool FileDiskCache::DeleteFile(const Pathname& file) const { return Filesystem::DeleteFile(file); }

}  // namespace base
