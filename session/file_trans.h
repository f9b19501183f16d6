// The file-transfer engine. It owns every transfer, keyed by its session, carries the host's calls
// to the signaling thread and repeats the transfers' signals there. A transfer that has ended stays
// until it is declined, cancelled or stopped, except an offer to us that ends before the host has
// accepted it: that one goes once its end has been signalled, since a peer may send any number.
//
// Any thread may call it for as long as it lives, and a slot may call anything, Destroy included.

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "base/thread/lifetime.h"
#include "base/thread/signal.h"
#include "base/thread/thread_link.h"
#include "session/fileshare/fileshare.h"

namespace p2p {

class FileShareSessionClient;

class FileTrans final : public base::HasSlots {
 public:
  // The process's engine. Instance creates it; Existing is null when there is none.
  static FileTrans* Instance();
  static FileTrans* Existing();
  static void Destroy();

  FileTrans();
  // Shuts down first.
  ~FileTrans() override;

  // Begins to take offers through the front end's session manager. False when there is none.
  bool Startup(const xmpp::Jid& jid);
  // The same with a given manager, on its signaling thread.
  void Startup(const xmpp::Jid& jid, SessionManager* manager);
  // Drops the calls that are still on their way, and cancels the unfinished transfers: listeners
  // hear FS_LOCAL_CANCEL for each before this returns.
  void Shutdown();

  // Offers a file or a folder, and waits for the key; FS_OFFER has been signalled by then. Nothing
  // when the engine is not started, the JID is not valid, the path ends in no name, or the file
  // has SIZE_UNKNOWN bytes or more.
  std::optional<SessionID> AddShare(const xmpp::Jid& peer, const std::string& path,
                                    const std::string& note = {});

  // These are posted, and ignore an unknown key. An empty note is none.
  //
  // `save_path` is what the first item is to be called, in the folder that all items go to.
  // `item_path` is where it is written meanwhile: the path of an earlier SignalShareFileStart
  // resumes that transfer. Without a save path, items go to the temporary folder.
  void Accept(const SessionID& id, std::string save_path, std::string item_path,
              std::string note = {});
  // Each of the rest also forgets the transfer. Stop raises no signal.
  void Decline(const SessionID& id, std::string note = {});
  void Cancel(const SessionID& id, std::string note = {}, int code = 0);
  void Stop(const SessionID& id);
  // Cancels every transfer, and waits for that.
  void CloseAll();

  // Only the signaling thread may use what these two point to. Null for an unknown key.
  FileShareSession* FindShareSession(const SessionID& id) const;
  const FileShareManifest* GetManifest(const SessionID& id);

  bool GetTotalSize(const SessionID& id, uint32_t* total);
  bool GetProgress(const SessionID& id, uint32_t* bytes);
  bool GetCurrentItemName(const SessionID& id, std::string* name);
  bool IsSender(const SessionID& id);
  xmpp::Jid GetJid(const SessionID& id);

  // The sum of the files in and below a folder; SIZE_UNKNOWN when it does not fit.
  static uint32_t GetFolderSize(const std::string& path);

  // With a FileShareError.
  base::Signal<const SessionID&, FileShareState, int> SignalShareState;
  // With the bytes done, the total, the current name, and bytes per second.
  base::Signal<const SessionID&, uint32_t, uint32_t, const std::string&, uint32_t>
      SignalShareProgress;
  base::Signal<const SessionID&, const std::string&> SignalShareNextFile;
  // On the receiver, with the path, the item's index and the number of items.
  base::Signal<const SessionID&, const std::string&, int, int> SignalShareFileDone;
  base::Signal<const SessionID&, const std::string&, int, int> SignalShareFileStart;

 private:
  using ShareCall = std::function<void(FileShareSession&)>;

  void PostTo(const SessionID& id, ShareCall call);
  void InvokeOn(const SessionID& id, const ShareCall& call);
  // Forgets the transfer after the call.
  void PostRemoval(const SessionID& id, ShareCall last_call);
  void Forget(const SessionID& id);
  void CancelAll(bool forget);
  void DoShutdown();
  void OnManagerDestroyed();

  void OnFileShareSessionCreate(std::unique_ptr<FileShareSession>& created);
  void OnShareState(FileShareSession* share, FileShareState state, FileShareError error);
  void OnShareProgress(FileShareSession* share);
  void OnShareNextFile(FileShareSession* share);

  base::ThreadLink signaling_thread_;
  SessionManager* manager_ = nullptr;
  std::unique_ptr<FileShareSessionClient> client_;

  mutable std::mutex mutex_;  // Guards the map, which only the signaling thread changes.
  std::map<SessionID, std::unique_ptr<FileShareSession>> shares_;
  // Offers to us that the host has heard of and not yet accepted. On the signaling thread.
  std::set<SessionID> unanswered_;

  // Ends with the engine, which a slot may destroy.
  const base::Lifetime alive_{base::Lifetime::Start::kNow};
  base::MessageHandler calls_;
};

}  // namespace p2p
