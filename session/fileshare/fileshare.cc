#include "session/fileshare/fileshare.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/io/filesystem.h"
#include "session/fileshare/item_name.h"
#include "session/fileshare/local_access.h"
#include "session/fileshare/share_download.h"
#include "session/fileshare/share_server.h"
#include "session/pseudotcp_channel.h"
#include "session/session_manager.h"
#include "session/session_message.h"
#include "xmpp/constants.h"
#include "xmpp/stanza_error.h"
#include "xmpp/xml_printer.h"

namespace p2p {
namespace {

using xmpp::XmlElement;

constexpr int kOfferTimeoutMs = 180'000;
// A receiver opens one channel for its downloads, and one for each program on its machine that it
// relays. Each costs a transport with its ports.
constexpr size_t kMaxPeerChannels = 8;
constexpr size_t kMaxLocalRelays = 4;
// Ours are a word and a number. Our candidates repeat the name, escaped, which can swell it six
// times, and a server ends the stream of whoever sends more than it takes.
constexpr size_t kMaxPeerChannelName = 64;

XmlElements TextElement(const xmpp::QName& name, std::string_view text) {
  XmlElements elements = OneElement(XmlElement(name, xmpp::kDeclareNamespace));
  elements.back()->AddText(text);
  return elements;
}

XmlElements WriteNote(std::string_view note) {
  return note.empty() ? XmlElements() : TextElement(QN_SHARE_NOTE, note);
}

std::string ReadNote(const XmlElements& elements) {
  for (const auto& element : elements) {
    if (element->Name() == QN_SHARE_NOTE) return element->BodyText();
  }
  return {};
}

// Our client reads and writes every description of these sessions.
const FileShareDescription* AsShare(const SessionDescription* description) {
  return static_cast<const FileShareDescription*>(description);
}

constexpr std::string_view kMoreLeftOut = "\n...";

// A line that says what they are, then one path to a line, as far as `limit` bytes hold them once
// escaped in a stanza; a last line "..." stands for the rest.
std::string DescribeOmissions(const base::TarOmissions& left_out, size_t limit = SIZE_MAX) {
  std::string note = "left out:";
  size_t escaped = note.size();
  for (const std::string& path : left_out.paths()) {
    const size_t line = 1 + xmpp::EscapeXml(path).size();
    if (escaped + line + kMoreLeftOut.size() > limit) return note.append(kMoreLeftOut);
    escaped += line;
    note.append("\n").append(path);
  }
  if (left_out.more()) note.append(kMoreLeftOut);
  return note;
}

// An offer waits for the host with its manifest, copied several times, and anyone may send one.
// Honest ones list no more than a selection of files.
constexpr size_t kMaxOfferedItems = 1'024;
constexpr size_t kMaxOfferedNameBytes = 64 * 1'024;

// What an offer to us needs to be shown to the host at all; any other is cancelled unseen.
bool IsAcceptable(const FileShareManifest& manifest) {
  const auto is_safe = [](const auto& item) { return IsSafeItemName(item.name); };
  size_t name_bytes = 0;
  for (const auto& item : manifest.items()) name_bytes += item.name.size();
  return !manifest.empty() && manifest.size() <= kMaxOfferedItems &&
         name_bytes <= kMaxOfferedNameBytes &&
         std::all_of(manifest.items().begin(), manifest.items().end(), is_safe);
}

}  // namespace

FileShareSession::FileShareSession(Session* session, std::string user_agent)
    : session_(session),
      thread_(session->session_manager()->signaling_thread()),
      id_(session->id()),
      user_agent_(std::move(user_agent)),
      offer_timeout_(thread_, [this] { Cancel(); }),
      channel_timeout_(thread_, [this] { OnChannelTimeout(); }),
      progress_(thread_, &items_.manifest()) {
  session_->StateChanged.Connect(this, &FileShareSession::OnSessionState);
  session_->ErrorChanged.Connect(this, &FileShareSession::OnSessionError);
  session_->Terminating.Connect(this, &FileShareSession::OnSessionTerminating);
  session_->InfoMessage.Connect(this, &FileShareSession::OnSessionInfoMessage);
  session_->ChannelGone.Connect(this, &FileShareSession::OnSessionChannelGone);
  progress_.SignalUpdate.Connect(this, [this] { SignalUpdateProgress(this); });
  progress_.SignalNextEntry.Connect(this, [this] { SignalNextFile(this); });
  offer_timeout_.Start(kOfferTimeoutMs);
}

FileShareSession::~FileShareSession() {
  Abandon();
  DisconnectAll();
}

void FileShareSession::Share(const xmpp::Jid& peer, FileShareManifest manifest) {
  if (!session_ || state_ != FS_NONE) return;
  CreateServer();
  auto offer = std::make_unique<FileShareDescription>();
  offer->manifest = std::move(manifest);
  offer->supports_http = true;
  offer->source_path = GenerateTemporaryPath();
  offer->preview_path = GenerateTemporaryPath();
  offer->extra = note_;
  session_->Initiate(peer.Str(), {}, std::move(offer));
}

void FileShareSession::Accept(std::string_view note) {
  if (!session_ || state_ != FS_OFFER || IsSender()) return;
  CreateDownload();
  CreateServer();
  auto answer = std::make_unique<FileShareDescription>();
  answer->supports_http = items_.offer.supports_http;
  answer->extra = note;
  if (!session_->Accept(std::move(answer))) return Fail(FSE_NONE);
  SetState(FS_TRANSFER);
}

void FileShareSession::Decline(std::string_view note) {
  if (!session_ || state_ != FS_OFFER || IsSender()) return;
  local_cancel_ = true;
  session_->Reject(WriteNote(note));
}

void FileShareSession::Cancel(std::string_view note) {
  if (!session_ || IsFinal(state_)) return;
  local_cancel_ = true;
  // Once the peer has heard that, it no longer reads the note of the "terminate".
  if (download_) AnnounceCancel(note);
  session_->Terminate(WriteNote(note));
  // The session does not get there by itself when it was on its way out already.
  SetState(FS_LOCAL_CANCEL);
}

void FileShareSession::AnnounceCancel(std::string_view note) {
  if (!session_ || closed_ || state_ == FS_COMPLETE) return;
  if (std::exchange(cancel_announced_, true)) return;
  session_->SendInfoMessage(TextElement(QN_SHARE_CANCEL, note));
}

void FileShareSession::Abandon() {
  if (!IsFinal(state_)) state_ = FS_FAILURE;
  Close(/*terminate=*/true);
}

void FileShareSession::SetItemLocalPath(size_t index, std::string path) {
  if (index < items_.item_paths.size()) items_.item_paths[index] = std::move(path);
}

void FileShareSession::SetLocalManifest(FileShareManifest manifest) {
  if (manifest.size() == items_.manifest().size()) items_.local_manifest = std::move(manifest);
}

std::string FileShareSession::GetPeerNote() const {
  const auto* const description = session_ ? AsShare(session_->remote_description()) : nullptr;
  return description ? description->extra : std::string();
}

bool FileShareSession::GetCurrentItemName(std::string* name) const {
  *name = state_ == FS_TRANSFER ? progress_.GetCurrentName() : std::string();
  return !name->empty();
}

void FileShareSession::SetState(FileShareState state, Ending ending) {
  if (state == state_ || IsFinal(state_)) return;
  state_ = state;
  if (state != FS_OFFER) offer_timeout_.Stop();
  if (state == FS_TRANSFER) {
    progress_.Start();
    AwaitChannel();
  }
  if (IsFinal(state)) {
    if (ending == Ending::kClose) Close(/*terminate=*/true);
    SignalUpdateProgress(this);
  }
  SignalState(this, state, error_);
}

void FileShareSession::SetError(FileShareError error) {
  if (error_ == FSE_NONE) error_ = error;
}

void FileShareSession::Close(bool terminate) {
  if (closed_) return;
  if (download_) {
    download_->Stop();
    base::Filesystem::ReleasePrivateTemporaryFolder(base::Pathname(items_.local_folder));
  }
  if (server_) server_->Close();
  if (local_access_) local_access_->Close();
  progress_.Stop();
  if (terminate && session_) session_->Terminate();
  closed_ = true;
}

void FileShareSession::OnSessionState(Session* /*session*/, Session::State state) {
  switch (state) {
    case Session::STATE_SENTINITIATE:
    case Session::STATE_RECEIVEDINITIATE:
      return OnInitiate();
    case Session::STATE_SENTACCEPT:
      SetState(FS_TRANSFER);
      // No sooner: the sender learns from our answer which engine a channel needs.
      if (download_) StartDownload();
      return;
    case Session::STATE_RECEIVEDACCEPT:
    case Session::STATE_INPROGRESS:
      return SetState(FS_TRANSFER);
    case Session::STATE_RECEIVEDREJECT:
      return OnPeerEnded(session_->GetRejectElements(), /*complete=*/false);
    case Session::STATE_RECEIVEDTERMINATE:
      return OnPeerEnded(session_->GetTerminateElements(), ServedEverything());
    case Session::STATE_SENTREJECT:
    case Session::STATE_SENTTERMINATE:
      return SetState(local_cancel_ ? FS_LOCAL_CANCEL : FS_REMOTE_CANCEL);
    case Session::STATE_DEINIT:
      session_ = nullptr;
      SetState(local_cancel_ ? FS_LOCAL_CANCEL : FS_REMOTE_CANCEL);
      return Close(/*terminate=*/false);
    default:
      return;
  }
}

void FileShareSession::OnInitiate() {
  if (state_ != FS_NONE) return;
  items_.is_sender = session_->initiator();
  items_.offer = *AsShare(IsSender() ? session_->description() : session_->remote_description());
  peer_ = xmpp::Jid(session_->remote_name());
  if (!IsSender() && !IsAcceptable(items_.manifest())) return Cancel();

  note_ = items_.offer.extra;
  items_.item_paths.resize(items_.manifest().size());
  items_.local_manifest = items_.manifest();
  for (size_t index = 0; index < items_.local_manifest.size(); ++index) {
    std::string& name = items_.local_manifest.item(index).name;
    name = MakeLocalName(name);
  }
  offered_ = true;
  SetState(FS_OFFER);
}

// The temporary folder is everybody's, and what arrives is the user's business alone. The folder of
// ours in it is chosen only now, right before the first item is written there, so that an offer
// makes none, and nobody has the time to swap it.
void FileShareSession::StartDownload() {
  if (items_.local_folder.empty()) {
    base::Pathname temporary;
    if (!base::Filesystem::GetPrivateTemporaryFolder(&temporary)) return Fail(FSE_FILE);
    items_.local_folder = temporary.pathname();
  }
  download_->Start();
}

// The end of a transfer. The receiver decides whether it is complete, and says so with a
// "complete". Any other end of its own it announces with a cancel before the "terminate", so a bare
// "terminate" after every item has gone out means the same. Either side fails a transfer in which a
// folder lacks entries, even when every item has been saved; the receiver's note names them.

// The peer has rejected the offer, or ended the session. `complete` holds only for a sender in
// FS_TRANSFER (ServedEverything), and a sender made its server in Share, which lives as long as
// this object: so server_ is there to ask.
void FileShareSession::OnPeerEnded(const XmlElements& elements, bool complete) {
  if (IsFinal(state_)) return;
  note_ = ReadNote(elements);
  if (complete && FailForOmissions(server_->left_out())) return;
  SetState(complete ? FS_COMPLETE : FS_REMOTE_CANCEL);
}

bool FileShareSession::ServedEverything() const {
  return IsSender() && state_ == FS_TRANSFER && server_->served_everything();
}

// A sender that has served every byte takes a bare "terminate" for our word that all is saved.
void FileShareSession::OnSessionTerminating(Session* /*session*/) {
  if (download_) AnnounceCancel({});
}

// A receiver that knows of omissions would not have said this. It ends the session itself, when it
// no longer relays anything to us. Only a sender gets here, so server_ is there.
void FileShareSession::OnPeerComplete() {
  if (FailForOmissions(server_->left_out())) return;
  SetState(FS_COMPLETE, Ending::kStayOpen);
}

void FileShareSession::OnPeerCancel(std::string note) {
  cancel_announced_ = true;
  note_ = std::move(note);
  SetState(FS_REMOTE_CANCEL);
}

void FileShareSession::OnDownloadFinished() {
  // The sender hears which entries are missing, whichever side left them out.
  if (!download_->left_out().empty()) {
    // The paths are of the peer's choosing, and escaping swells them up to five times. A server
    // ends the stream of whoever sends more than it takes.
    AnnounceCancel(DescribeOmissions(download_->left_out(), xmpp::kMaxEchoBytes));
    FailForOmissions(download_->left_out());
    return;
  }
  session_->SendInfoMessage(OneElement(XmlElement(QN_SHARE_COMPLETE, xmpp::kDeclareNamespace)));
  const bool relaying = local_access_ && local_access_->has_relays();
  SetState(FS_COMPLETE, relaying ? Ending::kStayOpen : Ending::kClose);
}

bool FileShareSession::FailForOmissions(const base::TarOmissions& left_out) {
  if (left_out.empty()) return false;
  Fail(FSE_FILE, DescribeOmissions(left_out));
  return true;
}

// The note is no longer that of the offer, which would tell the host nothing of the failure.
void FileShareSession::Fail(FileShareError error, std::string note) {
  note_ = std::move(note);
  SetError(error);
  SetState(FS_FAILURE);
}

void FileShareSession::OnSessionError(Session* /*session*/, Session::Error error) {
  if (error == Session::ERROR_TIME) SetError(FSE_TIMEOUT);
  if (error == Session::ERROR_RESPONSE) SetError(FSE_RESPONSE);
}

void FileShareSession::OnSessionInfoMessage(Session* /*session*/, const XmlElements& elements) {
  for (const auto& element : elements) {
    if (closed_) return;
    if (element->Name() == QN_SHARE_CHANNEL && IsSender() && element->HasAttr(xmpp::QN_NAME)) {
      OnPeerChannel(element->Attr(xmpp::QN_NAME));
    } else if (element->Name() == QN_SHARE_COMPLETE && IsSender() && state_ == FS_TRANSFER) {
      OnPeerComplete();
    } else if (element->Name() == QN_SHARE_CANCEL && !IsFinal(state_)) {
      OnPeerCancel(element->BodyText());
    }
  }
}

// Only the receiver of an accepted offer opens channels.
void FileShareSession::OnPeerChannel(const std::string& name) {
  if (state_ != FS_TRANSFER || name.size() > kMaxPeerChannelName ||
      server_->peer_connections() >= kMaxPeerChannels) {
    return;
  }
  server_->ServePeer(ConnectChannel(name));
}

void FileShareSession::OnSessionChannelGone(Session* session, const std::string& name) {
  session->DestroyChannel(session->GetChannel(name));
}

// The session watches only the channels that it has, and only the receiver opens one. A sender that
// has none would never learn that the receiver has died.
void FileShareSession::AwaitChannel() {
  if (!IsSender() || state_ != FS_TRANSFER || !session_) return;
  channel_timeout_.Start(session_->session_manager()->session_timeout_ms());
}

void FileShareSession::OnChannelTimeout() {
  if (state_ != FS_TRANSFER || server_->has_peer_connection()) return;
  SetError(FSE_TIMEOUT);
  SetState(FS_REMOTE_CANCEL);
}

void FileShareSession::CreateServer() {
  server_ = std::make_unique<ShareServer>(&items_, &progress_);
  server_->SignalError.Connect(this, &FileShareSession::SetError);
  server_->SignalPeerConnectionClosed.Connect(this, &FileShareSession::AwaitChannel);
  server_->SignalResampleImage.Connect(
      this, [this](const auto&... request) { SignalResampleImage(request...); });
}

void FileShareSession::CreateDownload() {
  download_ = std::make_unique<ShareDownload>(&items_, &progress_, this, peer_.Str(), user_agent_);
  download_->SignalFileStart.Connect(
      this, [this](const auto&... item) { SignalFileStart(this, item...); });
  download_->SignalFileDone.Connect(this,
                                    [this](const auto&... item) { SignalFileDone(this, item...); });
  download_->SignalFinished.Connect(this, &FileShareSession::OnDownloadFinished);
  download_->SignalFailed.Connect(this, [this](FileShareError error) { Fail(error); });
}

std::unique_ptr<base::StreamInterface> FileShareSession::RequestConnectedStream(
    const base::SocketAddress& /*remote*/, int* error) {
  if (error) *error = session_ ? 0 : -1;
  if (!session_) return nullptr;
  const std::shared_ptr<PseudoTcpChannel> channel = CreateChannel("private-");
  std::unique_ptr<base::StreamInterface> stream = channel->GetStream();
  progress_.Follow(channel);
  return stream;
}

void FileShareSession::ReturnConnectedStream(std::unique_ptr<base::StreamInterface> stream) {
  thread_->Dispose(std::move(stream));
}

std::shared_ptr<PseudoTcpChannel> FileShareSession::CreateChannel(std::string_view prefix) {
  const std::string name = std::string(prefix) + std::to_string(next_channel_++);
  XmlElements announcement = OneElement(XmlElement(QN_SHARE_CHANNEL, xmpp::kDeclareNamespace));
  announcement.back()->SetAttr(xmpp::QN_NAME, name);
  session_->SendInfoMessage(std::move(announcement));
  return ConnectChannel(name);
}

std::shared_ptr<PseudoTcpChannel> FileShareSession::ConnectChannel(const std::string& name) {
  std::shared_ptr<PseudoTcpChannel> channel = PseudoTcpChannel::Create(thread_, session_);
  channel->Connect(name);
  return channel;
}

bool FileShareSession::GetItemUrl(size_t index, std::string* url) {
  return GetLocalUrl(index, /*preview=*/false, url);
}

bool FileShareSession::GetImageUrl(size_t index, uint32_t width, uint32_t height,
                                   std::string* url) {
  const FileShareManifest& manifest = items_.manifest();
  if (index >= manifest.size() || manifest.item(index).type != FileShareManifest::T_IMAGE) {
    return false;
  }
  if (!GetLocalUrl(index, /*preview=*/true, url)) return false;
  *url += "?width=" + std::to_string(width) + "&height=" + std::to_string(height);
  return true;
}

bool FileShareSession::GetLocalUrl(size_t index, bool preview, std::string* url) {
  if (!local_access_) {
    local_access_ = std::make_unique<LocalAccess>(thread_, &items_);
    local_access_->SignalConnection.Connect(this, &FileShareSession::OnLocalConnection);
    local_access_->SignalIdle.Connect(this, [this] {
      if (IsFinal(state_)) Close(/*terminate=*/true);
    });
  }
  const std::optional<std::string> found = local_access_->GetLocalUrl(index, preview);
  if (found) *url = *found;
  return found.has_value();
}

void FileShareSession::OnLocalConnection(std::unique_ptr<base::StreamInterface>& connection) {
  if (closed_) return;
  if (IsSender()) return server_->ServeLocal(std::move(connection));
  // Any program on this machine may connect, and the peer would not take more channels anyway.
  if (local_access_->relays() >= kMaxLocalRelays) return;
  local_access_->Relay(std::move(connection), CreateChannel("proxy-")->GetStream());
}

void FileShareSession::ResampleComplete(std::unique_ptr<base::StreamInterface> image,
                                        base::HttpTransaction* transaction, bool success) {
  if (server_) server_->ResampleComplete(std::move(image), transaction, success);
}

}  // namespace p2p
