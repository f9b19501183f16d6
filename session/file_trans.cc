#include "session/file_trans.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "base/io/directory_iterator.h"
#include "base/io/filesystem.h"
#include "p2p/base/statistics.h"
#include "session/fileshare/fileshare_client.h"
#include "session/fileshare/item_name.h"
#include "session/p2p_trans.h"

namespace p2p {
namespace {

using base::Filesystem;
using base::Pathname;

constexpr char kUserAgent[] = "pcp";

std::atomic<FileTrans*> g_engine = nullptr;

// Further down, a path without a folder would mean the temporary one.
Pathname WithFolder(std::string_view text) {
  Pathname path(text);
  if (!path.empty() && path.folder().empty()) path.SetFolder(".");
  return path;
}

Pathname LocateOffer(std::string_view text) {
  if (!text.empty() && Pathname::IsFolderDelimiter(text.back())) text.remove_suffix(1);
  Pathname path = WithFolder(text);
  if (!Filesystem::IsFolder(path)) return path;
  // An archive follows no link, and "." is no name to offer.
  const auto entry = Filesystem::GetFileInfo(path, base::Links::kDoNotFollow);
  const bool is_link = entry && entry->kind == base::FileKind::kLink;
  return is_link || !IsSafeItemName(path.filename()) ? Filesystem::Resolve(path) : path;
}

std::optional<FileShareManifest> DescribeOffer(const Pathname& path) {
  if (!IsSafeItemName(path.filename())) return std::nullopt;
  FileShareManifest manifest;
  if (Filesystem::IsFolder(path)) {
    manifest.AddFolder(path.filename(), FileTrans::GetFolderSize(path.pathname()));
    return manifest;
  }
  const uint64_t size = Filesystem::GetFileSize(path).value_or(0);
  if (size >= SIZE_UNKNOWN) return std::nullopt;
  manifest.AddFile(path.filename(), static_cast<uint32_t>(size));
  return manifest;
}

void ChoosePlace(FileShareSession& share, const Pathname& save_path, const Pathname& item_path) {
  share.set_local_folder(save_path.folder());
  share.SetItemLocalPath(0, item_path.pathname());
  if (save_path.filename().empty()) return;
  FileShareManifest names = share.local_manifest();
  names.item(0).name = save_path.filename();
  share.SetLocalManifest(std::move(names));
}

void RecordStatistics(const FileShareSession& share) {
  uint32_t total = 0;
  share.GetTotalSize(&total);
  const std::pair<const char*, uint32_t> figures[] = {
      {"fileSize", total},
      {"timeCost", share.progress().elapsed_ms()},
      {"transSize", share.progress().bytes_done()},
  };
  for (const auto& [name, value] : figures) {
    p2pStatistics::Instance()->SetAttr(share.id(), name, std::to_string(value));
  }
}

}  // namespace

FileTrans* FileTrans::Instance() {
  if (!g_engine) g_engine = new FileTrans;
  return g_engine;
}

FileTrans* FileTrans::Existing() { return g_engine; }

void FileTrans::Destroy() {
  // Those who hear of their transfers' end still look the engine up.
  if (FileTrans* const engine = Existing()) engine->Shutdown();
  delete g_engine.exchange(nullptr);
}

FileTrans::FileTrans() = default;

FileTrans::~FileTrans() {
  signaling_thread_.Invoke([this] {
    DoShutdown();
    DisconnectAll();
    // One of them may be what is calling our caller.
    const std::lock_guard lock(mutex_);
    for (auto& entry : shares_) manager_->signaling_thread()->Dispose(std::move(entry.second));
    shares_.clear();
  });
}

bool FileTrans::Startup(const xmpp::Jid& jid) {
  return P2pTrans::Invoke([&](P2pTrans& front_end) { Startup(jid, front_end.session_manager()); });
}

void FileTrans::Startup(const xmpp::Jid& jid, SessionManager* manager) {
  const base::Lifetime::Witness alive = alive_.Watch();
  Shutdown();
  if (alive.ended()) return;
  if (manager_) manager_->Destroyed.Disconnect(this);
  manager_ = manager;
  manager_->Destroyed.Connect(this, &FileTrans::OnManagerDestroyed);
  signaling_thread_.Set(manager_->signaling_thread());

  client_ = std::make_unique<FileShareSessionClient>(manager_, jid, kUserAgent);
  client_->SignalFileShareSessionCreate.Connect(this, &FileTrans::OnFileShareSessionCreate);
  manager_->AddClient(NS_FILE_SHARE, client_.get());
}

void FileTrans::Shutdown() {
  signaling_thread_.Invoke([this] { DoShutdown(); });
}

void FileTrans::DoShutdown() {
  if (!manager_) return;
  if (client_) manager_->RemoveClient(NS_FILE_SHARE);
  client_.reset();
  manager_->signaling_thread()->Clear(&calls_);
  CancelAll(/*forget=*/false);
}

// Its sessions have gone before it, so every transfer has ended.
void FileTrans::OnManagerDestroyed() {
  signaling_thread_.Set(nullptr);
  manager_->signaling_thread()->Clear(&calls_);
  manager_ = nullptr;
  client_.reset();
}

std::optional<SessionID> FileTrans::AddShare(const xmpp::Jid& peer, const std::string& path,
                                             const std::string& note) {
  // On the caller's thread: adding up a large folder takes a while.
  const Pathname item = LocateOffer(path);
  std::optional<FileShareManifest> manifest = DescribeOffer(item);
  if (!manifest || !peer.IsValid()) return std::nullopt;

  std::optional<SessionID> id;
  signaling_thread_.Invoke([&] {
    FileShareSession* const share = client_ ? client_->CreateFileShareSession() : nullptr;
    if (!share) return;
    id = share->id();
    share->set_local_folder(item.folder());
    share->set_note(note);
    share->Share(peer, std::move(*manifest));
  });
  return id;
}

void FileTrans::Accept(const SessionID& id, std::string save_path, std::string item_path,
                       std::string note) {
  PostTo(id, [save_path = std::move(save_path), item_path = std::move(item_path),
              note = std::move(note)](FileShareSession& share) {
    if (share.GetState() != FS_OFFER || share.IsSender()) return;
    if (!save_path.empty()) ChoosePlace(share, WithFolder(save_path), WithFolder(item_path));
    share.set_note(note);
    share.Accept(note);
  });
}

void FileTrans::Decline(const SessionID& id, std::string note) {
  PostRemoval(id, [note = std::move(note)](FileShareSession& share) {
    share.set_note(note);
    share.Decline(note);
    // It was too late to decline, or the offer was our own.
    share.Cancel(note);
  });
}

void FileTrans::Cancel(const SessionID& id, std::string note, int /*code*/) {
  PostRemoval(id, [note = std::move(note)](FileShareSession& share) {
    if (!note.empty()) share.AnnounceCancel(note);
    share.set_note({});
    share.Cancel();
  });
}

void FileTrans::Stop(const SessionID& id) {
  PostRemoval(id, [](FileShareSession&) {});
}

void FileTrans::CloseAll() {
  signaling_thread_.Invoke([this] { CancelAll(/*forget=*/true); });
}

void FileTrans::CancelAll(bool forget) {
  std::vector<SessionID> ids;
  for (const auto& entry : shares_) ids.push_back(entry.first);
  const base::Lifetime::Witness alive = alive_.Watch();
  for (const SessionID& id : ids) {
    if (FileShareSession* const share = FindShareSession(id)) share->Cancel();
    if (alive.ended()) return;
    if (forget) Forget(id);
  }
}

void FileTrans::PostTo(const SessionID& id, ShareCall call) {
  signaling_thread_.Post(&calls_, [this, id, call = std::move(call)] {
    if (FileShareSession* const share = FindShareSession(id)) call(*share);
  });
}

void FileTrans::PostRemoval(const SessionID& id, ShareCall last_call) {
  PostTo(id, [this, last_call = std::move(last_call)](FileShareSession& share) {
    const base::Lifetime::Witness alive = alive_.Watch();
    last_call(share);
    if (!alive.ended()) Forget(share.id());
  });
}

void FileTrans::InvokeOn(const SessionID& id, const ShareCall& call) {
  const auto run = [&] {
    if (FileShareSession* const share = FindShareSession(id)) call(*share);
  };
  // Without that thread, nothing changes a transfer any more.
  if (!signaling_thread_.Invoke(run)) run();
}

void FileTrans::Forget(const SessionID& id) {
  unanswered_.erase(id);
  std::unique_lock lock(mutex_);
  auto entry = shares_.extract(id);
  lock.unlock();
  if (!entry) return;
  // It may be on the stack, but what is unfinished must end now.
  entry.mapped()->Abandon();
  manager_->signaling_thread()->Dispose(std::move(entry.mapped()));
}

FileShareSession* FileTrans::FindShareSession(const SessionID& id) const {
  const std::lock_guard lock(mutex_);
  const auto found = shares_.find(id);
  return found == shares_.end() ? nullptr : found->second.get();
}

const FileShareManifest* FileTrans::GetManifest(const SessionID& id) {
  const FileShareManifest* manifest = nullptr;
  InvokeOn(id, [&](FileShareSession& share) { manifest = share.GetManifest(); });
  return manifest;
}

bool FileTrans::GetTotalSize(const SessionID& id, uint32_t* total) {
  bool known = false;
  InvokeOn(id, [&](FileShareSession& share) { known = share.GetTotalSize(total); });
  return known;
}

bool FileTrans::GetProgress(const SessionID& id, uint32_t* bytes) {
  bool known = false;
  InvokeOn(id, [&](FileShareSession& share) { known = share.GetProgress(bytes); });
  return known;
}

bool FileTrans::GetCurrentItemName(const SessionID& id, std::string* name) {
  bool known = false;
  InvokeOn(id, [&](FileShareSession& share) { known = share.GetCurrentItemName(name); });
  return known;
}

bool FileTrans::IsSender(const SessionID& id) {
  bool is_sender = false;
  InvokeOn(id, [&](FileShareSession& share) { is_sender = share.IsSender(); });
  return is_sender;
}

xmpp::Jid FileTrans::GetJid(const SessionID& id) {
  xmpp::Jid jid;
  InvokeOn(id, [&](FileShareSession& share) { jid = share.GetJid(); });
  return jid;
}

uint32_t FileTrans::GetFolderSize(const std::string& path) {
  uint64_t sum = 0;
  base::DirectoryIterator entry;
  for (bool more = !path.empty() && entry.Iterate(Pathname(path)); more && sum < SIZE_UNKNOWN;
       more = entry.Next()) {
    if (entry.IsDots()) continue;
    sum += entry.IsDirectory() ? GetFolderSize(entry.Path().pathname()) : entry.FileSize();
  }
  return static_cast<uint32_t>(std::min<uint64_t>(sum, SIZE_UNKNOWN));
}

void FileTrans::OnFileShareSessionCreate(std::unique_ptr<FileShareSession>& created) {
  FileShareSession* const share = created.get();
  // A peer may use the key of an ended transfer again.
  Forget(share->id());
  {
    const std::lock_guard lock(mutex_);
    shares_[share->id()] = std::move(created);
  }
  share->SignalState.Connect(this, &FileTrans::OnShareState);
  share->SignalNextFile.Connect(this, &FileTrans::OnShareProgress);
  share->SignalNextFile.Connect(this, &FileTrans::OnShareNextFile);
  share->SignalUpdateProgress.Connect(this, &FileTrans::OnShareProgress);
  share->SignalFileDone.Connect(this, [this](FileShareSession* from, const auto&... item) {
    SignalShareFileDone(from->id(), item...);
  });
  share->SignalFileStart.Connect(this, [this](FileShareSession* from, const auto&... item) {
    SignalShareFileStart(from->id(), item...);
  });
}

void FileTrans::OnShareState(FileShareSession* share, FileShareState state, FileShareError error) {
  if (IsFinal(state)) RecordStatistics(*share);
  // An offer that was refused on sight. Nobody has heard of it, so nobody would stop it.
  if (!share->GetManifest()) return Forget(share->id());
  const SessionID id = share->id();
  // Before the signal, whose slot may accept it at once.
  const bool was_unanswered = unanswered_.erase(id) > 0;
  if (state == FS_OFFER && !share->IsSender()) unanswered_.insert(id);
  const base::Lifetime::Witness alive = alive_.Watch();
  SignalShareState(id, state, error);
  // A peer may offer any number, each to end unanswered, and the host need not stop one.
  if (was_unanswered && IsFinal(state) && !alive.ended()) Forget(id);
}

void FileTrans::OnShareProgress(FileShareSession* share) {
  uint32_t total = 0;
  uint32_t done = 0;
  std::string name;
  if (!share->GetCurrentItemName(&name)) return;
  if (!share->GetTotalSize(&total) || !share->GetProgress(&done)) return;
  SignalShareProgress(share->id(), done, total, name, share->GetTransferSpeed());
}

void FileTrans::OnShareNextFile(FileShareSession* share) {
  std::string name;
  if (share->GetCurrentItemName(&name)) SignalShareNextFile(share->id(), name);
}

}  // namespace p2p
