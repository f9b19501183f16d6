// A disk cache over the local file system, which picks up what an earlier run left in its folder.
// It leaves alone whatever there is not named like one of its files.

#pragma once

#include "http/disk_cache.h"

namespace base {

class FileDiskCache : public DiskCache {
 private:
  bool InitializeEntries() override;
  bool PurgeFiles() override;
  bool FileExists(const Pathname& file) const override;
  bool DeleteFile(const Pathname& file) const override;
};

}  // namespace base
