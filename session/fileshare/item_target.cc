#include "session/fileshare/item_target.h"

#include <utility>

#include "base/io/file_replacement.h"
#include "base/io/filesystem.h"
#include "http/tar_stream.h"
#include "session/fileshare/file_listing.h"
#include "session/fileshare/item_name.h"

namespace p2p {
namespace {

using base::Filesystem;
using base::Pathname;
using base::StreamResult;

// Entries that take no bytes are bounded too: each would cost an inode for half a kilobyte on the
// wire. An honest folder has far fewer than this, besides one for each block of its bytes.
constexpr uint64_t kEntriesOfAnyFolder = 65'536;
constexpr uint32_t kBytesPerEntry = 512;

// A file is appended to. One that has to start over is written beside the old one, and takes its
// place only when it is whole.
class FileTarget final : public ItemTarget {
 public:
  FileTarget(Pathname path, uint32_t size) : ItemTarget(std::move(path)), size_(size) {}
  // The file is closed before an unfinished replacement is deleted.
  ~FileTarget() override { Attach(nullptr); }

  // What is resumed must be a file of its own: through a link, or a second name, it would be
  // somebody else's, as it is when another user owns it. Such a file fails the item, and stays.
  bool OpenFile() {
    const std::optional<base::FileInfo> info =
        Filesystem::GetFileInfo(path_, base::Links::kDoNotFollow);
    if (!IsPlainFile(info)) return false;
    if (info->size > size_) return StartOver();
    offset_ = static_cast<uint32_t>(info->size);
    length_ = offset_;
    return WriteTo(path_);
  }

  uint32_t resume_offset() const override { return offset_; }

  void DescribeHeld(base::HttpRequestData& request) const override {
    request.PutHeader(base::HttpHeader::kRange, "bytes=" + std::to_string(offset_) + "-");
  }

  FileShareError BeginBody(bool partial, uint32_t length) override {
    const uint32_t start = partial ? offset_ : 0;
    // Then this is not the file that was offered, and none of it belongs behind what we hold.
    if (size_ != SIZE_UNKNOWN && length != SIZE_UNKNOWN && length != size_ - start) return FSE_HTTP;
    return start == offset_ || StartOver() ? FSE_NONE : FSE_FILE;
  }

  StreamResult Write(const void* data, size_t size, size_t* count, int* error) override {
    if (size > size_ - length_) return Failed(base::kStreamRefused, error);
    size_t written = 0;
    const StreamResult result = ItemTarget::Write(data, size, &written, error);
    if (result != StreamResult::kSuccess) return result;
    length_ += static_cast<uint32_t>(written);
    return Moved(written, count);
  }

 private:
  static bool IsPlainFile(const std::optional<base::FileInfo>& info) {
    return info && info->kind == base::FileKind::kFile && info->link_count == 1 && info->own;
  }

  // Nor is a link, a second name or another user's file that was put in place since the look.
  bool WriteTo(const Pathname& path) {
    auto file = std::make_unique<base::FileStream>();
    if (!file->Open(path.pathname(), "ab+n") || !IsPlainFile(file->GetInfo())) return false;
    // A buffer that failed to reach a full disk could leave a gap in a file that is later resumed.
    file->DisableBuffering();
    Attach(std::move(file));
    return true;
  }

  bool StartOver() {
    replacement_ =
        base::FileReplacement::Begin(path_, path_.folder(), MakeStagingPrefix(path_.basename()));
    if (!replacement_) return false;
    offset_ = 0;
    length_ = 0;
    return WriteTo(replacement_->path());
  }

  // The disk is asked as well: another transfer may have been given the same path.
  bool IsWhole() const override {
    return (size_ == SIZE_UNKNOWN || length_ == size_) &&
           Filesystem::GetFileSize(replacement_ ? replacement_->path() : path_) == length_;
  }

  std::optional<Pathname> Release() override {
    return replacement_ ? replacement_->Commit() : path_;
  }

  const uint32_t size_;  // As offered.
  uint32_t offset_ = 0;
  uint32_t length_ = 0;
  std::unique_ptr<base::FileReplacement> replacement_;
};

// The archive is unpacked into the target, so the item grows one level below it.
class FolderTarget final : public ItemTarget {
 public:
  FolderTarget(Pathname folder, std::string name, uint32_t size)
      : ItemTarget(std::move(folder)),
        name_(std::move(name)),
        local_name_(MakeLocalName(name_)),
        size_(size) {
    // Under another name, the sender would not know the files.
    if (local_name_ == name_) listing_ = ListLocalFiles(path());
  }

  bool OpenArchive() {
    auto archive = std::make_unique<base::TarStream>();
    archive->RenameTopFolder(name_, local_name_);
    archive->AddFilter(local_name_ + '/');
    archive->set_listing(listing_);
    archive->set_entry_limit(kEntriesOfAnyFolder + size_ / kBytesPerEntry);
    if (!archive->Open(path(), /*read=*/false)) return false;
    archive->SignalNextEntry.Connect(this, &FolderTarget::OnNextEntry);
    archive_ = archive.get();
    Attach(std::move(archive));
    return true;
  }

  void DescribeHeld(base::HttpRequestData& request) const override {
    if (listing_.empty()) return;
    request.PutHeader(base::HttpHeader::kResumeListing, EncodeFileListing(listing_));
  }

  base::TarOmissions left_out() const override { return archive_->left_out(); }

  FileShareError BeginBody(bool partial, uint32_t /*length*/) override {
    if (partial || listing_.empty()) return FSE_NONE;
    // The sender has ignored the listing. Its whole files must not be appended to ours.
    listing_.clear();
    return OpenArchive() ? FSE_NONE : FSE_FILE;
  }

  // The archive stops before the entry that goes too far, and what follows is refused. This object
  // is not looked at after the archive's write, whose slots may have destroyed it.
  StreamResult Write(const void* data, size_t size, size_t* count, int* error) override {
    if (oversized_) return Failed(base::kStreamRefused, error);
    return ItemTarget::Write(data, size, count, error);
  }

 private:
  // A file begins, with this many bytes to write. The folder was offered with the sum of its
  // files, and a sender that goes beyond that could fill the disk.
  void OnNextEntry(const std::string& name, uint32_t size) {
    unpacked_ += size;
    if (unpacked_ > size_) {
      oversized_ = true;
      archive_->Close();
      return;
    }
    SignalNextEntry(name);
  }

  bool IsWhole() const override { return archive_->complete(); }

  std::optional<Pathname> Release() override {
    const Pathname item(path(), local_name_);
    return Filesystem::IsFolder(item) ? std::optional(item) : std::nullopt;
  }

  // The host may have chosen a folder that holds other things.
  void OnMoved() override { Filesystem::DeleteEmptyFolder(path_); }

  const std::string name_;
  const std::string local_name_;
  const uint32_t size_;  // As offered.
  uint64_t unpacked_ = 0;
  bool oversized_ = false;
  base::ResumeListing listing_;
  base::TarStream* archive_ = nullptr;
};

std::unique_ptr<ItemTarget> OpenFileTarget(Pathname path, const std::string& local_name,
                                           uint32_t size) {
  const bool is_new = path.filename().empty() || !Filesystem::FileExists(path);
  const std::string prefix = MakeStagingPrefix(Pathname("", local_name).basename());
  if (is_new && !CreateUniqueFile(&path, /*create_empty=*/true, prefix)) return nullptr;
  auto target = std::make_unique<FileTarget>(path, size);
  if (target->OpenFile()) return target;
  if (is_new) Filesystem::DeleteFile(path);
  return nullptr;
}

// An earlier attempt left a folder of ours. Through a link its files would be listed for the sender
// and written wherever the link leads, and another user could read what arrives in a folder of
// theirs, or swap what we make there for a link. Such a folder fails the item, and stays.
bool MayResumeIn(const std::optional<base::FileInfo>& held) {
  if (!held) return true;
  if (held->kind == base::FileKind::kLink) return false;
  return held->kind != base::FileKind::kFolder || held->own;
}

std::unique_ptr<ItemTarget> OpenFolderTarget(Pathname path, const std::string& local_folder,
                                             const std::string& name, uint32_t size) {
  const std::optional<base::FileInfo> held =
      path.empty() ? std::nullopt : Filesystem::GetFileInfo(path, base::Links::kDoNotFollow);
  if (!MayResumeIn(held)) return nullptr;
  if (path.empty() || (held && held->kind != base::FileKind::kFolder)) {
    path = Pathname(local_folder, "");
    if (!CreateUniqueFile(&path, /*create_empty=*/false, MakeStagingPrefix(name))) return nullptr;
  }
  auto target = std::make_unique<FolderTarget>(Pathname(path.pathname(), ""), name, size);
  if (!target->OpenArchive()) return nullptr;
  return target;
}

}  // namespace

std::unique_ptr<ItemTarget> ItemTarget::Open(const SharedItems& items, size_t index) {
  const FileShareManifest::Item& item = items.manifest().item(index);
  const Pathname chosen(items.item_paths[index]);
  if (item.is_folder()) return OpenFolderTarget(chosen, items.local_folder, item.name, item.size);
  return OpenFileTarget(chosen.empty() ? Pathname(items.local_folder, "") : chosen,
                        items.local_manifest.item(index).name, item.size);
}

ItemTarget::ItemTarget(Pathname path) : StreamAdapterInterface(nullptr), path_(std::move(path)) {}

FileShareError ItemTarget::EndBody() {
  Close();
  if (const int error = GetWriteError()) return ErrorFromHttp(base::HttpErrorFromDocument(error));
  return IsWhole() ? FSE_NONE : FSE_HTTP;
}

std::optional<std::string> ItemTarget::Save(const Pathname& wanted) {
  const std::optional<Pathname> item = Release();
  if (!item) return std::nullopt;
  if (*item == wanted) return wanted.pathname();

  Pathname saved = wanted;
  if (!CreateUniqueFile(&saved, /*create_empty=*/false) || !Filesystem::MoveFile(*item, saved)) {
    return std::nullopt;
  }
  OnMoved();
  // What stood in the way may have been the item itself, or the folder that it was unpacked into.
  if (!Filesystem::FileExists(wanted) && Filesystem::MoveFile(saved, wanted)) saved = wanted;
  return saved.pathname();
}

}  // namespace p2p
