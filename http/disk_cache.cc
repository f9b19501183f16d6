#include "http/disk_cache.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <utility>

#include "base/io/filesystem.h"
#include "base/text/escape.h"
#include "base/text/number.h"

namespace base {
namespace {

constexpr char kEscape = '%';

// Deleting a resource looks for each of its streams, so a stray file must not claim billions.
using StreamIndex = uint16_t;

std::optional<StreamIndex> IndexOf(const Pathname& file) {
  if (file.extension().empty()) return std::nullopt;
  return ParseNumber<StreamIndex>(file.extension().substr(1));
}

}  // namespace

bool DiskCache::Initialize(std::string_view folder, uint32_t size_limit) {
  Pathname path;
  path.SetFolder(folder);
  if (!folder_.empty() || !Filesystem::CreateFolder(path)) return false;
  folder_ = path;
  size_limit_ = size_limit;
  return InitializeEntries() && EnforceLimit();
}

bool DiskCache::Purge() {
  if (folder_.empty() || total_accessors_ > 0 || !PurgeFiles()) return false;
  entries_.clear();
  total_size_ = 0;
  return true;
}

bool DiskCache::LockResource(const std::string& id) {
  const Entry* const entry = Find(id);
  if (folder_.empty() || (entry && !entry->idle()) || !EnforceLimit()) return false;
  entries_[id].lock = LockState::kLocked;
  return true;
}

std::unique_ptr<StreamInterface> DiskCache::WriteResource(const std::string& id, uint32_t index) {
  Entry* const entry = Find(id);
  if (!entry || entry->lock != LockState::kLocked) return nullptr;
  const uint64_t old_size = Filesystem::GetFileSize(FileOf(id, index)).value_or(0);
  std::unique_ptr<StreamInterface> stream = OpenStream(id, index, "wb");
  if (!stream) return nullptr;
  Resize(*entry, old_size, 0);
  entry->streams = std::max(entry->streams, index + 1);
  return stream;
}

bool DiskCache::UnlockResource(const std::string& id) {
  Entry* const entry = Find(id);
  if (!entry || entry->lock != LockState::kLocked) return false;
  entry->lock = LockState::kUnlocking;
  FinishUnlocking(*entry);
  return true;
}

std::unique_ptr<StreamInterface> DiskCache::ReadResource(const std::string& id, uint32_t index) {
  const Entry* const entry = Find(id);
  if (!entry || entry->lock != LockState::kUnlocked || index >= entry->streams) return nullptr;
  return OpenStream(id, index, "rb");
}

bool DiskCache::HasResource(const std::string& id) const {
  const auto entry = entries_.find(id);
  return entry != entries_.end() && entry->second.streams > 0;
}

bool DiskCache::DeleteResource(const std::string& id) {
  Entry* const entry = Find(id);
  if (!entry) return true;
  if (!entry->idle()) return false;
  bool deleted = true;
  for (uint32_t index = 0; index < entry->streams; ++index) {
    const Pathname file = FileOf(id, index);
    if (FileExists(file) && !DeleteFile(file)) deleted = false;
  }
  total_size_ -= entry->size;
  entries_.erase(entries_.find(id));
  return deleted;
}

bool DiskCache::IsStreamFile(const Pathname& file) { return IndexOf(file).has_value(); }

void DiskCache::AddStoredFile(const Pathname& file, uint64_t size, int64_t modify_time) {
  const std::optional<StreamIndex> index = IndexOf(file);
  if (!index) return;
  Entry& entry = entries_[Unescape(file.basename(), kEscape)];
  entry.streams = std::max<uint32_t>(entry.streams, *index + 1);
  entry.last_modified = std::max(entry.last_modified, modify_time);
  Resize(entry, 0, size);
}

DiskCache::Entry* DiskCache::Find(const std::string& id) {
  const auto entry = entries_.find(id);
  return entry == entries_.end() ? nullptr : &entry->second;
}

Pathname DiskCache::FileOf(const std::string& id, uint32_t index) const {
  return Pathname(folder_.folder(),
                  Escape(id, FilenameIllegalChars(), kEscape) + "." + std::to_string(index));
}

std::unique_ptr<StreamInterface> DiskCache::OpenStream(const std::string& id, uint32_t index,
                                                       const char* mode) {
  std::unique_ptr<FileStream> file = Filesystem::OpenFile(FileOf(id, index), mode);
  if (file->GetState() != StreamState::kOpen) return nullptr;
  ++entries_[id].accessors;
  ++total_accessors_;
  return std::make_unique<DiskCacheAdapter>(this, id, index, std::move(file));
}

void DiskCache::ReleaseResource(const std::string& id, uint32_t index) {
  Entry& entry = entries_[id];
  --entry.accessors;
  --total_accessors_;
  if (entry.lock == LockState::kUnlocked) return;
  Resize(entry, 0, Filesystem::GetFileSize(FileOf(id, index)).value_or(0));
  FinishUnlocking(entry);
}

void DiskCache::FinishUnlocking(Entry& entry) {
  if (entry.lock != LockState::kUnlocking || entry.accessors > 0) return;
  entry.lock = LockState::kUnlocked;
  entry.last_modified = std::time(nullptr);
  EnforceLimit();
}

void DiskCache::Resize(Entry& entry, uint64_t removed, uint64_t added) {
  total_size_ -= entry.size;
  entry.size = entry.size - std::min(entry.size, removed) + added;
  total_size_ += entry.size;
}

bool DiskCache::EnforceLimit() {
  while (total_size_ > size_limit_) {
    const std::pair<const std::string, Entry>* oldest = nullptr;
    for (const auto& candidate : entries_) {
      if (!candidate.second.idle()) continue;
      if (!oldest || candidate.second.last_modified < oldest->second.last_modified) {
        oldest = &candidate;
      }
    }
    if (!oldest || !DeleteResource(oldest->first)) return false;
  }
  return true;
}

DiskCacheAdapter::DiskCacheAdapter(DiskCache* cache, std::string id, uint32_t index,
                                   std::unique_ptr<StreamInterface> file)
    : StreamAdapterInterface(std::move(file)), cache_(cache), id_(std::move(id)), index_(index) {}

void DiskCacheAdapter::Release() {
  StreamAdapterInterface::Close();
  if (cache_) std::exchange(cache_, nullptr)->ReleaseResource(id_, index_);
}

}  // namespace base
