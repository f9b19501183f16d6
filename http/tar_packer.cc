#include "http/tar_packer.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "base/io/filesystem.h"
#include "base/io/log.h"

namespace base {

bool TarPacker::Open(const Pathname& root) { return EnterFolder(root, ""); }

TarStep TarPacker::Step(std::span<char> buffer) {
  if (header_left_ > 0) {
    const size_t count = std::min(buffer.size(), header_left_);
    std::copy_n(header_.end() - header_left_, count, buffer.begin());
    header_left_ -= count;
    return {.moved = count};
  }
  if (data_left_ > 0) return ReadFile(buffer);
  if (zeros_left_ > 0) {
    const size_t count = std::min(buffer.size(), zeros_left_);
    std::fill_n(buffer.begin(), count, '\0');
    zeros_left_ -= count;
    return {.moved = count};
  }
  return TakeNextEntry();
}

bool TarPacker::EnterFolder(const Pathname& folder, std::string path) {
  DirectoryIterator entry;
  const bool has_entry = entry.Iterate(folder);
  if (entry.failed()) return false;
  folders_.push_back({std::move(path), std::move(entry), has_entry});
  return true;
}

TarStep TarPacker::TakeNextEntry() {
  file_.Close();
  const size_t depth = folders_.size() - 1;
  const Folder& folder = folders_[depth];
  if (!folder.has_entry) {
    if (folder.entry.failed()) LeaveOut(folder.path, "it cannot be read to its end");
    folders_.pop_back();
    if (folders_.empty()) QueueEnd();
    return {};
  }
  TarStep step;
  if (const std::optional<std::string> path = SelectedPath(folder)) {
    if (IsTarFolder(*path)) {
      BeginFolder(folder.entry, *path);
    } else {
      step = BeginFile(folder.entry, *path);
    }
  }
  // Entering a folder has moved the list.
  folders_[depth].has_entry = folders_[depth].entry.Next();
  return step;
}

std::optional<std::string> TarPacker::SelectedPath(const Folder& folder) {
  const DirectoryIterator& entry = folder.entry;
  if (entry.IsDots()) return std::nullopt;
  std::string path = folder.path + entry.Name() + (entry.IsDirectory() ? "/" : "");
  // Where two folders can differ by case alone, a filter for one must not give away the other.
  if (!selection_->PassesFilters(path, Filesystem::NamesIgnoreCase())) return std::nullopt;

  // Any name that the folder holds can travel: the unpacker decides whether its side can hold it.
  if (entry.Kind() != FileKind::kFile && !entry.IsDirectory()) {
    LeaveOut(path, "it is neither a file nor a folder");
  } else if (path.size() > kTarMaxPathLength) {
    LeaveOut(path, "the path is too long");
  } else if (path == kTarOmissionsPath) {
    // Where a colon is an ordinary character, the unpacker would take the file for the list.
    LeaveOut(path, "the archive's list of omissions has that path");
  } else {
    return path;
  }
  return std::nullopt;
}

void TarPacker::LeaveOut(std::string_view path, std::string_view reason) {
  LOG_LIMITED(kError) << "left out of the archive: " << PrintablePath(std::string(path)) << " ("
                      << reason << ")";
  omissions_->Add(path);
}

void TarPacker::QueueEnd() {
  zeros_left_ = 2 * kTarBlockSize;
  if (omissions_->empty()) return;
  omissions_data_ = omissions_->Encode();
  data_left_ = static_cast<uint32_t>(omissions_data_.size());
  QueueHeader({std::string(kTarOmissionsPath), data_left_}, 0);
  zeros_left_ += TarPadding(data_left_);
}

void TarPacker::BeginFolder(const DirectoryIterator& entry, const std::string& path) {
  if (!selection_->IsListedFolder(path)) {
    QueueHeader({path, 0}, entry.Info().value_or(FileInfo()).modify_time);
  }
  if (!EnterFolder(entry.Path(), path)) LeaveOut(path, "it cannot be read");
}

TarStep TarPacker::BeginFile(const DirectoryIterator& entry, const std::string& path) {
  const bool opened = file_.Open(entry.Path().pathname(), "rb") && file_.DisableBuffering();
  const std::optional<FileInfo> info = opened ? file_.GetInfo() : std::nullopt;
  if (!info) {
    LeaveOut(path, "it cannot be read");
    return {};
  }
  if (info->size > std::numeric_limits<uint32_t>::max()) {
    LOG_LIMITED(kError) << "too large for an archive: " << path;
    return {.error = EFBIG};
  }
  const auto size = static_cast<uint32_t>(info->size);
  if (selection_->ListedFileSize(path) == size) return {};
  const uint32_t held = selection_->BytesHeld(path, size);
  if (held > 0 && !file_.SetPosition(held)) return {.error = EIO};

  QueueHeader({path, size}, info->modify_time);
  data_left_ = size - held;
  zeros_left_ = TarPadding(data_left_);
  return {.file_begun = TarEntry{path, data_left_}};
}

void TarPacker::QueueHeader(const TarEntry& entry, int64_t modify_time) {
  header_ = FormatTarHeader(entry, static_cast<uint32_t>(modify_time));
  header_left_ = header_.size();
}

TarStep TarPacker::ReadFile(std::span<char> buffer) {
  if (!omissions_data_.empty()) {
    const size_t count = std::min<size_t>(buffer.size(), data_left_);
    std::copy_n(omissions_data_.end() - data_left_, count, buffer.begin());
    data_left_ -= static_cast<uint32_t>(count);
    return {.moved = count};
  }
  size_t count = 0;
  int error = 0;
  const size_t wanted = std::min<size_t>(buffer.size(), data_left_);
  if (file_.Read(buffer.data(), wanted, &count, &error) != StreamResult::kSuccess) {
    return {.error = error != 0 ? error : EIO};
  }
  data_left_ -= static_cast<uint32_t>(count);
  return {.moved = count};
}

}  // namespace base
