// Joins one remote-desktop tunnel to this host's companion through a loopback connection: either to
// a socket that the companion is handed, or to the port of an external screen server.
//
// The PipeClient owns it, on the signaling thread. A slot may destroy it.

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/thread/clock.h"
#include "services/desktop/loopback_pair.h"
#include "services/desktop/pipe_pump.h"
#include "services/desktop/session_event.h"
#include "session/tunnel_session_client.h"

namespace services {

class PipeEp final : private base::MessageHandler, public base::HasSlots {
 public:
  // Borrows both.
  PipeEp(base::Thread* thread, p2p::TunnelSessionClient* tunnels);
  // Leaves the session as it is.
  ~PipeEp() override;

  // A pipe begins with one of these two.
  void OnIncoming(p2p::Session* session);
  bool CreateTunnel(const std::string& peer, const std::string& description);
  // False unless the session waits for our answer.
  bool Accept(const std::string& text);
  // For a viewer's pipe: forbids the external server. Too late once the tunnel is open.
  void KeepLocal() { thread_->Post(this, MSG_OPEN_LOCAL_PIPE); }

  void RequestTerminate() { thread_->Post(this, MSG_TERMINATE_PIPE); }
  // Passes on what is under way in either direction, and then ends the session. From now on only
  // SignalDrained comes, never from inside this call.
  void Drain();
  // Without elements, and without waiting for anything.
  void EndSession();

  const p2p::SessionID& key() const { return key_; }
  // Null once it has ended.
  p2p::Session* session() const { return session_; }
  bool has_packet_socket() const { return pump_.has_socket(); }

  base::Signal<PipeEp*, PipeHandle*> SignalReady;
  // The companion or the tunnel has closed, or the loopback connection could not be made.
  base::Signal<PipeEp*> SignalTerminated;
  base::Signal<PipeEp*> SignalDrained;

 private:
  enum MessageId : uint32_t {
    MSG_OPEN_PIPE = 0,
    MSG_TERMINATE_PIPE = 4,
    MSG_OPEN_LOCAL_PIPE = 7,
    MSG_CHECK_DRAINED = 8,
  };

  void OnMessage(base::Message& message) override;
  void Adopt(p2p::Session* session);
  void OnSessionState(p2p::Session* session, p2p::Session::State state);
  void OpenPipe(bool local_only);
  void OnTunnelOpen();
  bool ConnectToExternalServer();
  p2p::TransportChannel* channel() const;
  void CheckDrained();
  void CheckProgress();
  void ReportStatistics();

  base::Thread* const thread_;
  p2p::TunnelSessionClient* const tunnels_;
  p2p::Session* session_ = nullptr;
  p2p::SessionID key_;

  bool local_only_ = false;
  // Chosen once, so that a change of the setting cannot leave a pipe half in each mode.
  uint16_t external_port_ = 0;
  std::unique_ptr<LoopbackPair> pair_;
  PipePump pump_;

  bool ready_ = false;
  bool closed_ = false;
  uint64_t moved_at_last_check_ = 0;
  base::Timer drain_limit_;

  const uint32_t start_time_ = base::Time();
  bool statistics_reported_ = false;
};

}  // namespace services
