#include "http/tar_unpacker.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/io/log.h"
#include "base/io/stream.h"

namespace base {
namespace {

constexpr int kMalformed = EINVAL;

// Other archivers begin every path like this.
constexpr std::string_view kSameFolder = "./";

}  // namespace

TarStep TarUnpacker::Step(std::span<const char> data) {
  if (data_left_ > 0) return TakeData(data.first(std::min<size_t>(data.size(), data_left_)));
  if (zeros_left_ > 0) return TakeZeros(data.first(std::min(data.size(), zeros_left_)));
  return TakeHeader(data.first(std::min(data.size(), header_.size() - header_size_)));
}

TarStep TarUnpacker::TakeHeader(std::span<const char> data) {
  std::copy(data.begin(), data.end(), header_.begin() + header_size_);
  // Step gives no more than the block lacks, so this is 0 again once the block is whole.
  header_size_ = (header_size_ + data.size()) % header_.size();
  if (header_size_ > 0) return {.moved = data.size()};

  if (IsAllZeros(header_)) {
    at_end_ = true;
    zeros_left_ = kTarBlockSize;
    return {.moved = data.size()};
  }
  std::optional<TarEntry> entry = ParseTarHeader(header_);
  if (!entry) return {.error = kMalformed};
  // Also those that are left out, or make nothing: each costs the sender no more than a block.
  if (entries_left_ == 0) return {.error = kStreamRefused};
  --entries_left_;
  TarStep step = BeginEntry(std::move(*entry));
  step.moved = data.size();
  return step;
}

TarStep TarUnpacker::TakeData(std::span<const char> data) {
  if (reading_omissions_) {
    const size_t room =
        kMaxTarOmissionsSize - std::min(kMaxTarOmissionsSize, omissions_data_.size());
    omissions_data_.append(data.data(), std::min(room, data.size()));
    data_left_ -= static_cast<uint32_t>(data.size());
    if (data_left_ == 0) {
      reading_omissions_ = false;
      omissions_->Add(TarOmissions::Decode(std::exchange(omissions_data_, {})));
    }
    return {.moved = data.size()};
  }
  int error = 0;
  if (file_.GetState() == StreamState::kOpen &&
      file_.WriteAll(data.data(), data.size(), nullptr, &error) != StreamResult::kSuccess) {
    return {.error = error != 0 ? error : EIO};
  }
  data_left_ -= static_cast<uint32_t>(data.size());
  return {.moved = data.size(), .error = data_left_ == 0 ? CloseFile() : 0};
}

TarStep TarUnpacker::TakeZeros(std::span<const char> data) {
  if (!IsAllZeros(data)) return {.error = kMalformed};
  zeros_left_ -= data.size();
  return {.moved = data.size()};
}

TarStep TarUnpacker::BeginEntry(TarEntry entry) {
  const bool folder = IsTarFolder(entry.path);
  if (entry.path.starts_with(kSameFolder)) entry.path.erase(0, kSameFolder.size());
  const std::string listed_path = selection_->ListedPath(entry.path);
  // Also for an entry that is skipped: the producer left out what was listed, all the same.
  data_left_ = folder ? 0 : entry.size - selection_->BytesHeld(listed_path, entry.size);
  zeros_left_ = TarPadding(data_left_);
  if (entry.path.empty()) return {};
  if (entry.path == kTarOmissionsPath && !folder) {
    reading_omissions_ = data_left_ > 0;
    return {};
  }
  // An entry outside the selection is judged by its own path: an unsafe name is counted among
  // the omissions wherever it is.
  const std::optional<std::string> destination = selection_->Destination(entry.path);
  if (!TarTarget::IsSafePath(destination.value_or(entry.path))) {
    LOG_LIMITED(kError) << "not unpacked: " << PrintablePath(entry.path)
                        << " (the name is not safe)";
    omissions_->Add(entry.path);
    return {};
  }
  if (!destination) return {};
  entry.path = *destination;

  int error = target_.EnterFolderOf(entry.path);
  if (error != 0 || folder) return {.error = error};
  error = target_.OpenFile(entry, selection_->ListedFileSize(listed_path), file_);
  if (error == 0 && data_left_ == 0) error = CloseFile();
  if (error != 0) return {.error = error};
  // Not through a Pathname, which would also split at a backslash.
  return {.file_begun = TarEntry{entry.path.substr(entry.path.rfind('/') + 1), data_left_}};
}

int TarUnpacker::CloseFile() {
  file_.Close();
  const int error = file_.GetWriteError();
  return error != 0 ? error : target_.FinishFile();
}

}  // namespace base
