// What the server and the viewer manager share: their life from Init to UnInit, their table of
// sessions, and the translation of session events for the host.
//
// Any thread may call it. What has to happen between two events runs on the signaling thread.
// Companions are called, and let go of, on the caller's thread and outside the lock: a viewer may
// well wait for the host's window thread.

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "services/desktop/vnc_session_mgr.h"
#include "vorkatel/desktop_companions.h"

namespace services {

class DesktopManager : public IVNCSessionEvent, private base::HasSlots {
 public:
  int OnEvent(const VNCSessionKey* key, int code, void* data) final;

 protected:
  struct Entry {
    std::string peer;
    base::NativeHandle socket = base::kInvalidHandle;
    // Only on the viewing side.
    std::shared_ptr<const VNCViewerParam> param;
    std::shared_ptr<BaseVncViewer> viewer;
  };
  // Which entry in the table keeps a new session from opening.
  enum class Conflict {
    kNone,         // none: a server may ask anyone, as often as it likes
    kSameSession,  // one with the same session id: an offer is answered once
    kSamePeer,     // one with the same peer: a viewer watches one screen of each
  };

  explicit DesktopManager(std::string_view role) : role_(role) {}

  // A log-out leaves viewers and the server object to the host's own thread. This lets go of them.
  void DropLeftovers();
  // `server` is kept until Stop. A manager that is running keeps what it has.
  bool Start(IVNCManagerSink* sink, const std::string& local_jid,
             std::shared_ptr<VNCServerManage> server = nullptr);
  void Stop();
  bool initialized() const;
  bool online() const;
  // Null unless online.
  std::shared_ptr<VNCServerManage> server() const;

  // Unless the manager is offline or an entry conflicts, runs `open` on `key`, and on its success
  // adds the entry under `key` before the session can raise an event. An answer's key is given;
  // a request's is made by `open`, which fills it in: so it is the caller's own, passed in and out.
  int Open(VNCSessionKey& key, Entry entry, Conflict conflict,
           const std::function<int(VNCSessionKey& key)>& open);
  void Close(const VNCSessionKey& key, int32_t error_code, const char* reason, const char* extend,
             int32_t mode);
  // Nothing unless online.
  std::optional<Entry> Find(const VNCSessionKey& key) const;
  // False when the entry has gone.
  bool Update(const VNCSessionKey& key, const Entry& entry);

  // On the signaling thread. 0 without a sink.
  int Report(const VNCSessionKey& key, int event, void* data = nullptr);
  virtual void OnPipeReady(const VNCSessionKey& key, Entry entry, PipeHandle& handle) = 0;

  static VNCSessionMgr& sessions() { return VNCSessionMgr::Instance(); }

 private:
  using Entries = std::map<VNCSessionKey, Entry>;

  // The life of a manager:
  //
  //   initialized  online
  //   false        false    before Init, and after UnInit
  //   true         true     from Init to the log-out: sessions open, and their events are reported
  //   true         false    after the log-out: what the state holds is left over
  //
  // The log-out ends on the signaling thread, where companions must not be let go of, so it only
  // marks the manager offline. The host's next Init (DropLeftovers) or its UnInit (Stop) takes the
  // leftovers and lets go of them on the host's own thread.
  struct State {
    bool initialized = false;
    bool online = false;
    IVNCManagerSink* sink = nullptr;
    std::shared_ptr<VNCServerManage> server;
    Entries entries;
  };

  // The caller lets go of it outside the lock.
  State TakeState();
  bool MayOpen(const VNCSessionKey& key, const Entry& entry, Conflict conflict) const;
  void OnLogOut();

  const std::string role_;
  mutable std::mutex mutex_;
  State state_;
};

}  // namespace services
