#include "base/io/directory_iterator.h"

#include "base/io/native_file.h"
#include "base/io/native_path.h"

namespace base {

DirectoryIterator::DirectoryIterator() = default;
DirectoryIterator::DirectoryIterator(DirectoryIterator&&) noexcept = default;
DirectoryIterator& DirectoryIterator::operator=(DirectoryIterator&&) noexcept = default;
DirectoryIterator::~DirectoryIterator() = default;

bool DirectoryIterator::Iterate(const Pathname& folder) {
  folder_ = native::WithDelimiter(folder.pathname());
  listing_ = folder_.empty() ? nullptr : native::Listing::Open(folder_);
  failed_ = !listing_;
  return Next();
}

bool DirectoryIterator::Next() {
  name_.clear();
  info_.reset();
  if (!listing_) return false;
  const native::Listing::Step step = listing_->Next(&name_, &kind_);
  if (step == native::Listing::Step::kEntry) return true;
  failed_ = step == native::Listing::Step::kFailed;
  listing_.reset();
  return false;
}

const std::optional<FileInfo>& DirectoryIterator::Info() const {
  if (!info_ && listing_) info_ = listing_->Examine();
  return info_;
}

uint64_t DirectoryIterator::FileSize() const { return Info() ? info_->size : 0; }

int64_t DirectoryIterator::FileTime(int64_t* create_time) const {
  const std::optional<FileInfo>& info = Info();
  if (create_time) *create_time = info ? native::ToLocalTime(info->create_time) : 0;
  return info ? native::ToLocalTime(info->modify_time) : 0;
}

}  // namespace base
