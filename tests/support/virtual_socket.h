// A socket of the VirtualSocketServer. Tests see it only as a base::AsyncSocket.

#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/virtual_socket_server.h"

namespace test {

// What belongs to one opening is in life_, so Close can drop it by one assignment and Connect can
// open the same object again, while error_ and the server outlast it. The server finds the socket
// by life_.id, and closing or destroying it takes it out of the server's tables.
class VirtualSocket final : public base::AsyncSocket {
 public:
  VirtualSocket(VirtualSocketServer* server, base::SocketType type, uint32_t host_ip, bool silent);
  ~VirtualSocket() override { Close(); }

  base::SocketAddress GetLocalAddress() const override { return life_.local; }
  base::SocketAddress GetRemoteAddress() const override;
  int Bind(const base::SocketAddress& address) override;
  int Connect(const base::SocketAddress& address) override;
  int Send(const void* data, size_t size) override;
  int SendTo(const void* data, size_t size, const base::SocketAddress& address) override;
  int Recv(void* buffer, size_t size) override;
  int RecvFrom(void* buffer, size_t size, base::SocketAddress* sender) override;
  int Listen(int backlog) override;
  std::unique_ptr<base::AsyncSocket> Accept(base::SocketAddress* peer) override;
  int Close() override;
  int GetError() const override { return error_; }
  void SetError(int error) override { error_ = error; }
  base::SocketState GetState() const override { return life_.state; }
  int EstimateMTU(uint16_t* mtu) override;
  int SetOption(base::SocketOption option, int value) override;

  // Breaks this end of a connection.
  void Reset();

 private:
  // Bytes of a stream on their way, or its end.
  struct Segment {
    int64_t arrival = 0;
    std::string data;
    // Unset for plain data, 0 for a clean end, otherwise the error that the receiver is to see.
    std::optional<int> end;
  };

  // All that Close forgets.
  struct Life {
    uint64_t id = 0;  // 0 while closed.
    base::SocketState state = base::SocketState::kClosed;
    base::SocketAddress local;
    base::SocketAddress remote;
    // Can differ from `local`, and is empty on an accepted socket, which shares its listener's
    // address.
    std::optional<VirtualSocketServer::Binding> binding;
    bool dont_fragment = false;
    std::deque<Datagram> datagrams;

    bool listening = false;
    // Owned here until Accept hands them over; dropping one closes it.
    std::deque<std::unique_ptr<VirtualSocket>> backlog;
    // Stays set after the peer has closed; peer() then finds nothing.
    uint64_t peer_id = 0;
    std::deque<Segment> in_flight;  // Towards this socket.
    std::string received;
    // Expect adds to it when the peer sends and TakeBytes subtracts when the user reads, which
    // makes it the measure for the peer's SendRoom.
    size_t unread = 0;       // In flight or received.
    std::optional<int> end;  // The error with which the stream has ended.

    // One-shot flags that are cleared as their event fires. RecvFrom and Accept set read_armed
    // again and a Send without room sets write_armed; nothing sets close_armed again, so one
    // opening gives at most one close event.
    bool read_armed = true;
    bool write_armed = true;
    bool connect_armed = false;
    bool close_armed = true;
    // Joins several changes within a turn into one Dispatch.
    bool dispatch_scheduled = false;
  };

  bool is_stream() const { return type_ == base::SocketType::kStream; }
  VirtualSocket* peer() const { return server_->Find(life_.peer_id); }
  VirtualNetwork::Route outward() const { return {life_.local.ip(), life_.remote.ip()}; }
  VirtualNetwork::Route inward() const { return {life_.remote.ip(), life_.local.ip()}; }

  void Open(base::SocketType type);
  base::SocketAddress SourceFor(uint32_t target_ip);
  int Succeed(size_t count);
  int Fail(int error);

  void ReceiveDatagram(const Datagram& datagram);
  int TakeDatagram(void* buffer, size_t size, base::SocketAddress* sender);

  void Knock(int64_t deadline);
  std::unique_ptr<VirtualSocket> Answer(const VirtualSocket& caller);
  size_t SendRoom() const;
  void Expect(Segment segment);
  void TakeArrivals();
  int TakeBytes(void* buffer, size_t size);
  void End(int error);

  // Runs `action` unless the socket is closed first.
  void At(int64_t time, std::function<void()> action);
  void ScheduleDispatch();
  void Dispatch();
  bool Emit(bool* armed, base::Signal<base::AsyncSocket*>& signal);

  VirtualSocketServer* const server_;
  base::SocketType type_;
  const uint32_t host_ip_;
  // True from Answer until Accept, while no event may be raised.
  bool silent_;
  int error_ = 0;
  Life life_;
};

}  // namespace test
