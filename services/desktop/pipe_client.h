// Keeps one pipe for each remote-desktop session. It turns requests into tunnel operations, and
// what happens to the sessions into events.
//
// VNCSessionMgr owns it, on the signaling thread, for no longer than the session manager lives. An
// event is the last thing that any of its functions does, so a slot may call it or destroy it.

#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/desktop/pipe_ep.h"
#include "services/desktop/rdc_messages.h"
#include "services/desktop/session_event.h"
#include "session/tunnel_session_client.h"

namespace services {

class PipeClient final : public base::HasSlots {
 public:
  PipeClient(const xmpp::Jid& local_jid, p2p::SessionManager* manager);
  // Ends every session at once, without an event.
  ~PipeClient() override;

  std::optional<p2p::SessionID> Request(const std::string& peer, const std::string& description);
  // These are false for an unknown session, and Accept also for one that awaits no answer.
  bool Accept(const p2p::SessionID& key, const std::string& text);
  bool SendInfo(const p2p::SessionID& key, std::string_view text);
  // Without `terminate`, a session that the peer asked for is rejected.
  bool Cancel(const p2p::SessionID& key, bool terminate, const CancelReason& reason);
  void DemandTransfer(const p2p::SessionID& key, int mode) { tunnels_.DemandTransfer(key, mode); }
  void KeepLocal(const p2p::SessionID& key);

  // With a VNCSessionEvent and its data.
  base::Signal<const VNCSessionKey&, int, void*> SignalEvent;

 private:
  PipeEp* Find(const p2p::SessionID& key) const;
  void Add(std::unique_ptr<PipeEp> pipe);
  void Retire(const p2p::SessionID& key);

  void OnIncomingTunnel(p2p::TunnelSessionClient* tunnels, const xmpp::Jid& peer,
                        const std::string& description, p2p::Session* session);
  void OnSessionState(p2p::Session* session, p2p::Session::State state);
  void OnInfoMessage(p2p::Session* session, const p2p::XmlElements& elements);
  void OnTerminatePipe(PipeEp* pipe);
  void CheckLater(const p2p::SessionID& key);
  void Raise(const p2p::SessionID& key, int code, VNCEventData data);

  base::Thread* const thread_;
  p2p::TunnelSessionClient tunnels_;
  std::map<p2p::SessionID, std::unique_ptr<PipeEp>> pipes_;
  // Over as far as the host knows, and still passing their last bytes on.
  std::map<const PipeEp*, std::unique_ptr<PipeEp>> draining_;
  base::MessageHandler checks_;
};

}  // namespace services
