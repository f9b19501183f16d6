// A store of resources in the files of one folder, within a size limit. A resource has a text as
// its id and holds numbered streams; it is locked, written, unlocked, and can then be read.
//
// The cache belongs to one thread, and must outlive the streams that it hands out.

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/io/pathname.h"
#include "base/io/stream_adapter.h"

namespace base {

class DiskCache {
 public:
  virtual ~DiskCache() = default;

  // Only once. The folder is the cache's alone, and is created if need be.
  bool Initialize(std::string_view folder, uint32_t size_limit);
  // Only while no stream is open.
  bool Purge();

  bool LockResource(const std::string& id);
  // Null unless the resource is locked.
  std::unique_ptr<StreamInterface> WriteResource(const std::string& id, uint32_t index);
  // Takes effect once the last writer has closed.
  bool UnlockResource(const std::string& id);
  // Null unless the resource is unlocked and has that stream.
  std::unique_ptr<StreamInterface> ReadResource(const std::string& id, uint32_t index);

  bool HasResource(const std::string& id) const;
  // Fails while the resource is locked or being read.
  bool DeleteResource(const std::string& id);

  uint64_t total_size() const { return total_size_; }

 protected:
  // Calls AddStoredFile for each file that an earlier run left.
  virtual bool InitializeEntries() = 0;
  virtual bool PurgeFiles() = 0;
  virtual bool FileExists(const Pathname& file) const = 0;
  virtual bool DeleteFile(const Pathname& file) const = 0;

  const Pathname& folder() const { return folder_; }
  // Whether a stream of some resource would have this file name.
  static bool IsStreamFile(const Pathname& file);
  void AddStoredFile(const Pathname& file, uint64_t size, int64_t modify_time);

 private:
  friend class DiskCacheAdapter;

  enum class LockState { kUnlocked = 0, kLocked = 1, kUnlocking = 2 };

  struct Entry {
    bool idle() const { return lock == LockState::kUnlocked && accessors == 0; }

    LockState lock = LockState::kUnlocked;
    int accessors = 0;  // Open streams.
    uint64_t size = 0;
    uint32_t streams = 0;
    int64_t last_modified = 0;  // In seconds since 1970.
  };

  Entry* Find(const std::string& id);
  Pathname FileOf(const std::string& id, uint32_t index) const;
  std::unique_ptr<StreamInterface> OpenStream(const std::string& id, uint32_t index,
                                              const char* mode);
  void ReleaseResource(const std::string& id, uint32_t index);
  void FinishUnlocking(Entry& entry);
  void Resize(Entry& entry, uint64_t removed, uint64_t added);
  bool EnforceLimit();

  Pathname folder_;
  uint32_t size_limit_ = 0;
  uint64_t total_size_ = 0;
  std::map<std::string, Entry> entries_;
  int total_accessors_ = 0;
};

// One stream of a resource. Closing it releases the resource.
class DiskCacheAdapter : public StreamAdapterInterface {
 public:
  DiskCacheAdapter(DiskCache* cache, std::string id, uint32_t index,
                   std::unique_ptr<StreamInterface> file);
  ~DiskCacheAdapter() override { Release(); }

  void Close() override { Release(); }

 private:
  void Release();

  DiskCache* cache_;  // Null once released.
  const std::string id_;
  const uint32_t index_;
};

}  // namespace base
