// One transfer of files and folders, on top of one negotiated session: its states and its stanzas.
// The sender serves the items over HTTP (share_server.h) and the receiver fetches them in turn
// (share_download.h), through pseudo-TCP channels that the receiver opens.
//
// The file-transfer engine owns it, on the signaling thread, and it may outlive its session. A slot
// may call any operation, but must not delete the object.
//
// Its states, and what moves it from one to the next:
//
//   FS_NONE      -> FS_OFFER          the offer goes out, or comes in acceptable: with 1 to 1,024
//                                     items and at most 64 KiB of names, each of them safe
//   FS_OFFER     -> FS_TRANSFER       the receiver accepts
//   FS_TRANSFER  -> FS_COMPLETE       every item is saved, and no folder lacks an entry: the
//                                     receiver says "complete", and the sender takes that, or a
//                                     bare "terminate" once it has served every item
//   any          -> FS_LOCAL_CANCEL   Decline, Cancel, the offer's time-out, an offer to us that
//                                     is not acceptable
//   any          -> FS_REMOTE_CANCEL  the peer rejects, cancels or ends the session; a sender has
//                                     had no channel from the receiver for the session's time-out
//   any          -> FS_FAILURE        the answer cannot be sent, an item fails, a folder lacks
//                                     entries (both hosts hear which); Abandon, without a signal
//
// A final state is never left. Reaching one closes the server, the download and the local
// listener, and ends the session. A sender leaves that to the receiver after a "complete", and the
// receiver keeps the session while it still relays a program of this machine to the sender. The
// first error stays.
//
// Four flags go beside the state, each set once and never cleared, all on the signaling thread:
//
//   offered_           set    the offer reaches FS_OFFER. Only then is there a manifest to show:
//                             one cancelled unseen in OnInitiate never gets there
//   closed_            set    Close has run: the server, the download and the local listener are
//                             closed, and the peer's info messages, a local program's connection
//                             and a cancel of ours are no longer taken or sent. Every final
//                             state closes, except where it is reached with Ending::kStayOpen (a
//                             sender after "complete", a receiver that still relays): such a
//                             transfer is final but open until the session ends, or the relays
//                             are idle. So IsFinal(state_) says that the transfer has ended, and
//                             closed_ that its traffic has
//   local_cancel_      set    Decline or Cancel: the end of the session that follows is ours, so
//                             it ends in FS_LOCAL_CANCEL rather than FS_REMOTE_CANCEL
//   cancel_announced_  set    either side has sent the cancel that goes before a "terminate", so
//                             that no second one goes out

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/thread/signal.h"
#include "base/thread/timer.h"
#include "http/stream_pool.h"
#include "http/tar_format.h"
#include "session/fileshare/share_progress.h"
#include "session/fileshare/share_state.h"
#include "session/fileshare/shared_items.h"
#include "session/session.h"
#include "xmpp/jid.h"

namespace base {
struct HttpTransaction;
class Thread;
}  // namespace base

namespace p2p {

class LocalAccess;
class ShareDownload;
class ShareServer;

class FileShareSession final : public base::StreamPool, public base::HasSlots {
 public:
  using FileShareDescription = p2p::FileShareDescription;

  FileShareSession(Session* session, std::string user_agent);
  // Abandons the transfer.
  ~FileShareSession() override;

  // Offers items that lie in the local folder, along with the note.
  void Share(const xmpp::Jid& peer, FileShareManifest manifest);

  // In all of these, an empty note is none.
  void Accept(std::string_view note = {});
  void Decline(std::string_view note = {});
  void Cancel(std::string_view note = {});
  // Tells the peer that we are about to cancel, and why.
  void AnnounceCancel(std::string_view note);
  // Ends the session, and an unfinished transfer as FS_FAILURE without a signal.
  void Abandon();

  // Before Accept. An item is written to its local path while it arrives, and what lies there
  // already is resumed. In the end it gets its name of the local manifest, in the local folder.
  void SetItemLocalPath(size_t index, std::string path);
  void SetLocalManifest(FileShareManifest manifest);
  const FileShareManifest& local_manifest() const { return items_.local_manifest; }

  const SessionID& id() const { return id_; }
  // Null once it has gone.
  Session* session() const { return session_; }
  FileShareState GetState() const { return state_; }
  // The first one that happened.
  FileShareError error() const { return error_; }
  bool IsSender() const { return items_.is_sender; }
  const xmpp::Jid& GetJid() const { return peer_; }
  // Null until FS_OFFER, which an offer that is not acceptable never reaches.
  const FileShareManifest* GetManifest() const { return offered_ ? &items_.manifest() : nullptr; }

  const std::string& local_folder() const { return items_.local_folder; }
  void set_local_folder(std::string folder) { items_.local_folder = std::move(folder); }
  // The latest note of either side.
  const std::string& note() const { return note_; }
  void set_note(std::string note) { note_ = std::move(note); }
  // The note that came with the peer's offer or answer.
  std::string GetPeerNote() const;

  // These two are false when a size is not known, and still give what they can count.
  bool GetTotalSize(uint32_t* total) const { return progress_.GetTotalSize(total); }
  bool GetProgress(uint32_t* bytes) const { return progress_.GetProgress(bytes); }
  // Only in FS_TRANSFER.
  bool GetCurrentItemName(std::string* name) const;
  // In bytes per second.
  uint32_t GetTransferSpeed() const { return progress_.GetSpeed(); }
  const ShareProgress& progress() const { return progress_; }

  // Where a program on this machine finds an item, or a preview of it, while the session runs.
  bool GetItemUrl(size_t index, std::string* url);
  bool GetImageUrl(size_t index, uint32_t width, uint32_t height, std::string* url);
  // Answers a preview request from inside SignalResampleImage. Otherwise its answer is 404.
  void ResampleComplete(std::unique_ptr<base::StreamInterface> image,
                        base::HttpTransaction* transaction, bool success);

  std::unique_ptr<base::StreamInterface> RequestConnectedStream(const base::SocketAddress& remote,
                                                                int* error) override;
  void ReturnConnectedStream(std::unique_ptr<base::StreamInterface> stream) override;

  base::Signal<FileShareSession*, FileShareState, FileShareError> SignalState;
  // An entry of a folder begins.
  base::Signal<FileShareSession*> SignalNextFile;
  base::Signal<FileShareSession*> SignalUpdateProgress;
  // With the image's path, and the width and height that were asked for.
  base::Signal<const std::string&, int, int, base::HttpTransaction*> SignalResampleImage;
  // On the receiver, with the path, the item's index and the number of items.
  base::Signal<FileShareSession*, const std::string&, int, int> SignalFileDone;
  base::Signal<FileShareSession*, const std::string&, int, int> SignalFileStart;

 private:
  enum class Ending { kClose, kStayOpen };

  void SetState(FileShareState state, Ending ending = Ending::kClose);
  void SetError(FileShareError error);
  void Close(bool terminate);

  void OnSessionState(Session* session, Session::State state);
  void OnInitiate();
  void StartDownload();
  void OnPeerEnded(const XmlElements& elements, bool complete);
  bool ServedEverything() const;
  void OnSessionTerminating(Session* session);
  void OnPeerComplete();
  void OnPeerCancel(std::string note);
  void OnDownloadFinished();
  bool FailForOmissions(const base::TarOmissions& left_out);
  void Fail(FileShareError error, std::string note = {});
  void OnSessionError(Session* session, Session::Error error);
  void OnSessionInfoMessage(Session* session, const XmlElements& elements);
  void OnPeerChannel(const std::string& name);
  void OnSessionChannelGone(Session* session, const std::string& name);

  void AwaitChannel();
  void OnChannelTimeout();

  void CreateServer();
  void CreateDownload();
  bool GetLocalUrl(size_t index, bool preview, std::string* url);
  void OnLocalConnection(std::unique_ptr<base::StreamInterface>& connection);

  // Tells the peer of a channel with the next free number, and opens our end.
  std::shared_ptr<PseudoTcpChannel> CreateChannel(std::string_view prefix);
  std::shared_ptr<PseudoTcpChannel> ConnectChannel(const std::string& name);

  Session* session_;
  base::Thread* const thread_;
  const SessionID id_;
  const std::string user_agent_;

  FileShareState state_ = FS_NONE;
  FileShareError error_ = FSE_NONE;
  bool offered_ = false;
  bool closed_ = false;
  bool local_cancel_ = false;
  bool cancel_announced_ = false;  // By either side.
  xmpp::Jid peer_;
  std::string note_;
  uint32_t next_channel_ = 1;
  base::Timer offer_timeout_;
  base::Timer channel_timeout_;

  SharedItems items_;
  ShareProgress progress_;
  std::unique_ptr<ShareServer> server_;
  std::unique_ptr<ShareDownload> download_;
  std::unique_ptr<LocalAccess> local_access_;
};

}  // namespace p2p
