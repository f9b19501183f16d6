// The path from one local candidate to one of the peer's. It is readable while the peer's pings
// arrive, and writable while its own are answered.
//
// Its port owns it, on the worker thread, and deletes it from a message of its own once it has
// timed out both ways. A slot of SignalStateChange must not delete it.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/thread/message.h"
#include "base/thread/signal.h"
#include "p2p/base/candidate.h"
#include "p2p/base/session_id.h"
#include "p2p/base/statistic_msg.h"
#include "p2p/base/stun_request.h"

namespace p2p {

class Port;
struct PeerMessage;

// In both, the better state is the lower one.
enum class ReadState { kReadable = 0, kTimedOut = 1 };
enum class WriteState { kWritable = 0, kConnecting = 1, kTimedOut = 2 };

class Connection : public base::MessageHandler, public base::HasSlots {
 public:
  Connection(Port* port, size_t local_candidate_index, Candidate remote);
  ~Connection() override;

  // The bytes sent, or -1 with the reason in GetError.
  virtual int Send(std::string_view packet) = 0;
  int GetError() const { return error_; }

  Port* port() const { return port_; }
  // A blank one while the port has no address.
  const Candidate& local_candidate() const;
  const Candidate& remote_candidate() const { return remote_candidate_; }
  // The product of both candidates' preferences.
  double preference() const;

  ReadState read_state() const { return read_state_; }
  WriteState write_state() const { return write_state_; }
  bool readable() const { return read_state_ == ReadState::kReadable; }
  bool writable() const { return write_state_ == WriteState::kWritable; }
  // False while a stream socket is still connecting, and after it has closed.
  bool connected() const { return connected_; }
  bool pruned() const { return pruned_; }
  uint32_t rtt() const { return rtt_; }
  std::optional<uint32_t> last_ping_sent() const { return last_ping_sent_; }
  // As of the latest record.
  const ConnectionFields& stat_fields() const { return stat_fields_; }

  void Ping(uint32_t now);
  void ReceivedPing();
  // Applies the time-outs.
  void UpdateState(uint32_t now);
  // Gives way to a better connection. This one stays for as long as the peer pings it.
  void Prune();
  void Destroy();
  // The path beneath has gone for good: no more checks, and no more writing.
  void Lose(std::string_view reason);

  void OnReadPacket(std::string_view packet);

  base::Signal<Connection*> SignalStateChange;
  base::Signal<Connection*> SignalDestroyed;
  base::Signal<Connection*, std::string_view> SignalReadPacket;

 protected:
  void set_connected(bool connected) { connected_ = connected; }
  void SetWriteState(WriteState state, std::string_view reason);
  // Keeps the error and returns -1.
  int Fail(int error);

 private:
  friend class ConnectionRequest;

  void OnMessage(base::Message& message) override;
  void OnPeerMessage(const PeerMessage& stun);
  void OnPingResponse(uint32_t rtt_sample);
  void OnPingErrorResponse(const StunMessage& response);
  void ResumeChecks();
  bool LostSeveralPings(uint32_t now) const;

  void SetReadState(ReadState state, std::string_view reason);
  void SetStates(ReadState read_state, WriteState write_state, std::string_view reason);
  void RefreshStatFields();
  void FileConnection(std::string_view action) const;

  Port* const port_;
  const size_t local_candidate_index_;
  const Candidate remote_candidate_;
  ReadState read_state_ = ReadState::kTimedOut;
  WriteState write_state_ = WriteState::kConnecting;
  bool connected_ = true;
  bool pruned_ = false;
  StunRequestManager requests_;
  uint32_t rtt_ = 0;
  uint32_t rtt_samples_ = 0;
  std::optional<uint32_t> last_ping_sent_;
  uint32_t last_ping_received_ = 0;
  std::vector<uint32_t> pings_since_last_response_;  // The oldest few; no rule reads the rest.
  ConnectionFields stat_fields_;
  const SessionID session_id_;
  int error_ = 0;
};

// A connection without a socket of its own: it sends through its port.
class ProxyConnection : public Connection {
 public:
  using Connection::Connection;

  int Send(std::string_view packet) override;
};

}  // namespace p2p
