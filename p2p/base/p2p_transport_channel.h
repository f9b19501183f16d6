// The channel that finds its own way to the peer. It pairs every local port with every remote
// candidate, pings the pairs in turn and sends over the best one. While none works it gathers a new
// generation of candidates every twenty seconds. It holds a bounded number of pairs, however many
// generations either side goes through.
//
// Its transport owns it. It belongs to the thread that builds it, the worker thread, and so do its
// ports and their sockets: SendPacket and Reset carry themselves there from any other.

#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/thread/timer.h"
#include "p2p/base/transport_channel_impl.h"

namespace base {
class Thread;
}

namespace p2p {

class Connection;
class Port;
class PortAllocator;
class PortAllocatorSession;
class StunMessage;
enum class CandidateOrigin;

class P2PTransportChannel : public TransportChannelImpl, public base::MessageHandler {
 public:
  // Borrows the transport and the allocator.
  P2PTransportChannel(std::string name, std::string session_type, Transport* transport,
                      PortAllocator* allocator, SessionID session_id);
  ~P2PTransportChannel() override;

  // On another thread the packet is copied for the worker. If the socket then refuses it, it is
  // lost like any datagram, and only GetError tells.
  int SendPacket(std::string_view packet) override;
  int SetOption(base::SocketOption option, int value) override;
  int GetError() override { return error_; }
  void ReportStatistics() override;

  Transport* GetTransport() override { return transport_; }
  void Connect() override;
  void Reset() override;
  void OnSignalingReady() override;
  void OnCandidate(const Candidate& candidate) override;

  // The best one first, as of the latest sort.
  const std::vector<Connection*>& connections() const { return connections_; }
  Connection* best_connection() const { return best_connection_; }

 private:
  struct RemoteCandidate {
    Candidate candidate;
    CandidateOrigin origin;  // To the ports that are yet to come.
  };

  void OnMessage(base::Message& message) override;
  int SendFromOtherThread(std::string_view packet);
  int Fail(int error);

  bool RequestSignaling();
  void AddAllocatorSession(std::unique_ptr<PortAllocatorSession> session);
  void OnPortReady(PortAllocatorSession* session, Port* port);
  void OnCandidatesReady(PortAllocatorSession* session, const std::vector<Candidate>& candidates);

  void OnUnknownAddress(Port* port, const base::SocketAddress& address, const StunMessage& request,
                        const std::string& remote_username);
  bool CreateConnections(const Candidate& candidate, Port* origin_port);
  bool CreateConnection(Port* port, const Candidate& candidate, CandidateOrigin origin);
  // False when every connection at the bound is writable.
  bool MakeRoomForConnection();
  void RememberRemoteCandidate(const Candidate& candidate, CandidateOrigin origin);
  // Whether the candidate is known, or one more of its generation may join.
  bool HasRoomFor(const Candidate& candidate) const;
  void OnConnectionDestroyed(Connection* connection);

  void RequestSort();
  void SortConnections();
  void UpdateConnectionStates();
  bool SwitchTo(Connection* connection);
  void UpdateChannelState();
  void Ping();

  Transport* const transport_;
  PortAllocator* const allocator_;
  base::Thread* const worker_thread_;
  std::atomic<int> error_ = 0;
  std::atomic<size_t> bytes_for_worker_ = 0;

  std::vector<std::unique_ptr<PortAllocatorSession>> allocator_sessions_;  // By generation.
  std::vector<Port*> ports_;  // Those that became ready since the latest session was added.
  std::vector<Connection*> connections_;
  Connection* best_connection_ = nullptr;
  std::vector<RemoteCandidate> remote_candidates_;
  std::map<base::SocketOption, int> options_;

  bool waiting_for_signaling_ = false;
  bool pinging_started_ = false;
  bool sort_pending_ = false;
  bool was_writable_ = false;
  bool was_timed_out_ = true;
  base::Timer ping_timer_;
  base::Timer signaling_timer_;
};

}  // namespace p2p
