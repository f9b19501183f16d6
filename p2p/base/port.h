// One local endpoint on one network. It offers its addresses as candidates, answers the peer's
// checks, and owns a connection for each remote address.
//
// An allocator session owns it, and it lives on the worker thread. Once started it is wanted for 30
// seconds, and after that for as long as it has a connection.

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/net/async_packet_socket.h"
#include "base/thread/message.h"
#include "base/thread/signal.h"
#include "p2p/base/candidate.h"
#include "p2p/base/protocol.h"
#include "p2p/base/session_id.h"
#include "p2p/base/stun_message.h"

namespace base {
class Network;
class SocketFactory;
class Thread;
}  // namespace base

namespace p2p {

class Connection;

inline constexpr char kLocalPortType[] = "local";
inline constexpr char kStunPortType[] = "stun";
inline constexpr char kRelayPortType[] = "relay";

// Of a user-name fragment or a password.
inline constexpr int kCredentialLength = 16;

// How we came to know a remote candidate.
enum class CandidateOrigin { kThisPort = 0, kOtherPort = 1, kSignaling = 2 };

enum class PacketKind { kStun, kPayload };

// A check, or the answer to one, that names the port it arrived at.
struct PeerMessage {
  StunMessage message;
  std::string remote_username;
};

class Port : public base::MessageHandler, public base::HasSlots {
 public:
  using ConnectionMap = std::map<base::SocketAddress, std::unique_ptr<Connection>>;

  // Without a factory, sockets come from the thread's socket server.
  Port(base::Thread* thread, std::string type, base::SocketFactory* factory,
       base::Network* network);
  // Deletes the connections without a signal.
  ~Port() override;

  // Ends in SignalAddressReady, perhaps at once.
  virtual void PrepareAddress() = 0;
  // Null when this port cannot reach the candidate.
  virtual Connection* CreateConnection(const Candidate& remote, CandidateOrigin origin) = 0;
  // The bytes sent, or -1 with the reason in GetError.
  virtual int SendTo(std::string_view packet, const base::SocketAddress& address,
                     PacketKind kind) = 0;
  virtual int SetOption(base::SocketOption option, int value) = 0;
  int GetError() const { return error_; }

  void Start();

  base::Thread* thread() const { return thread_; }
  const std::string& type() const { return type_; }
  base::Network* network() const { return network_; }
  const std::string& name() const { return name_; }
  uint32_t generation() const { return generation_; }
  float preference() const { return preference_; }
  const SessionID& session_id() const { return session_id_; }
  const std::string& username_fragment() const { return username_frag_; }
  const std::string& password() const { return password_; }
  const std::vector<Candidate>& candidates() const { return candidates_; }
  const ConnectionMap& connections() const { return connections_; }

  void set_name(std::string name) { name_ = std::move(name); }
  void set_generation(uint32_t generation) { generation_ = generation; }
  void set_preference(float preference) { preference_ = preference; }
  void set_session_id(SessionID id) { session_id_ = std::move(id); }

  Connection* GetConnection(const base::SocketAddress& remote) const;

  // Stream sockets go through the proxy of PortProxySettings. Null when the system gives no socket.
  std::unique_ptr<base::AsyncPacketSocket> CreatePacketSocket(Protocol protocol) const;

  // Whether the packet is STUN. `message` stays empty when it was not meant for this port; a check
  // of that sort has been refused.
  bool GetStunMessage(std::string_view packet, const base::SocketAddress& source,
                      std::optional<PeerMessage>* message);

  // A check that nobody waits for.
  void SendBindingRequest(const Candidate& remote);
  void SendBindingResponse(const StunMessage& request, const base::SocketAddress& address);
  void SendBindingErrorResponse(const StunMessage& request, const base::SocketAddress& address,
                                const StunError& error);

  base::Signal<Port*> SignalAddressReady;
  base::Signal<Port*> SignalAddressError;
  base::Signal<Port*, Connection*> SignalConnectionCreated;
  // A valid check came from an address without a connection: the address, the request and the
  // sender's user name. The receiver answers it.
  base::Signal<Port*, const base::SocketAddress&, const StunMessage&, const std::string&>
      SignalUnknownAddress;
  // The port is no longer wanted. Whoever borrows it forgets it on the first signal; the owner
  // deletes it on the second.
  base::Signal<Port*> SignalDestroyed;
  base::Signal<Port*> SignalExpired;

 protected:
  base::SocketFactory* factory() const { return factory_; }
  void SetCredentials(std::string username_fragment, std::string password);

  // `final` announces that the candidates are complete. An address already held is not added again.
  void AddAddress(const base::SocketAddress& address, Protocol protocol, bool final);
  Connection* AddConnection(std::unique_ptr<Connection> connection);

  // Hands the packet to the connection for its source, or else to OnReadPacket.
  void Dispatch(std::string_view packet, const base::SocketAddress& source);
  // Whether the packet was a check meant for this port.
  bool OnReadPacket(std::string_view packet, const base::SocketAddress& source);

  // Keeps the error and returns -1.
  int Fail(int error);

 private:
  friend class Connection;

  enum class Lifetime { kBeforeStart = 0, kStarted = 1, kStartPeriodOver = 2 };

  std::optional<std::string> FindRemoteUsername(const StunMessage& message) const;
  void OnMessage(base::Message& message) override;
  void OnConnectionDestroyed(Connection* connection);
  void ExpireIfUnused();

  base::Thread* const thread_;
  base::SocketFactory* const factory_;
  const std::string type_;
  base::Network* const network_;
  SessionID session_id_;
  uint32_t generation_ = 0;
  std::string name_;
  std::string username_frag_;
  std::string password_;
  float preference_ = -1;
  std::vector<Candidate> candidates_;
  ConnectionMap connections_;
  Lifetime lifetime_ = Lifetime::kBeforeStart;
  int error_ = 0;
};

}  // namespace p2p
