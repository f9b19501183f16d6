#include "base/net/tls_adapter.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "base/thread/thread.h"

namespace base {
namespace {

constexpr size_t kReceiveStep = 16384;

// What one read event takes from the network: enough to spread the cost of a wait over many
// records, and little enough that a flood which the user cannot keep up with waits in the
// network's buffers rather than in ours. The poller reports the rest.
constexpr size_t kReadEventBytes = 4 * kReceiveStep;

}  // namespace

void TlsAdapter::Backlog::Take(size_t count) {
  taken_ += count;
  // A reader that takes all in small steps costs no move at all; the rest move once the taken part
  // is the larger.
  if (taken_ == bytes_.size()) {
    bytes_.clear();
    taken_ = 0;
  } else if (taken_ >= kReceiveStep && taken_ >= bytes_.size() - taken_) {
    bytes_.erase(0, std::exchange(taken_, 0));
  }
}

int TlsAdapter::StartSSL(std::string_view host_name, bool restartable) {
  if (state_ != State::kNone) return kAlreadyStarted;
  host_name_ = host_name;
  restartable_ = restartable;
  state_ = State::kWait;
  if (wrapped().GetState() != SocketState::kConnected) return 0;

  const int error = BeginHandshake();
  if (error) SetFailed(error);
  return error;
}

int TlsAdapter::Send(const void* data, size_t size) {
  if (state_ == State::kNone) return wrapped().Send(data, size);
  if (!CheckOpen()) return -1;

  const std::string_view plain(static_cast<const char*>(data), std::min<size_t>(size, INT_MAX));
  if (const int error = connection_.engine->Encrypt(plain, connection_.output.tail())) {
    SetFailed(error);
    return -1;
  }
  if (const int error = SendOutput()) {
    if (!KeepLastWords()) SetFailed(error);
    return Refuse(error);
  }
  return static_cast<int>(plain.size());
}

int TlsAdapter::Recv(void* buffer, size_t size) {
  if (state_ == State::kNone) return wrapped().Recv(buffer, size);
  if (!CheckOpen()) return -1;
  if (connection_.readable.empty()) return Refuse(SocketError::kWouldBlock);

  const size_t count = connection_.readable.view().copy(static_cast<char*>(buffer), size);
  connection_.readable.Take(count);
  PostReminder();
  return static_cast<int>(count);
}

int TlsAdapter::Close() {
  if (state_ == State::kConnected) connection_.engine->Shutdown();
  connection_ = {};
  state_ = restartable_ ? State::kWait : State::kNone;
  return wrapped().Close();
}

SocketState TlsAdapter::GetState() const {
  if (connection_.close_pending) return SocketState::kConnected;
  const SocketState state = wrapped().GetState();
  const bool shaking_hands = state_ == State::kWait || state_ == State::kConnecting;
  return shaking_hands && state == SocketState::kConnected ? SocketState::kConnecting : state;
}

void TlsAdapter::OnConnectEvent(AsyncSocket* socket) {
  if (state_ != State::kWait) return SSLAdapter::OnConnectEvent(socket);
  if (const int error = BeginHandshake()) Fail(error);
}

void TlsAdapter::OnReadEvent(AsyncSocket* socket) {
  if (state_ == State::kNone) return SSLAdapter::OnReadEvent(socket);

  // The end of the stream is often found right behind its last records, which come first.
  const int receive_error = ReceiveInput(kReadEventBytes);
  if (state_ == State::kError) {
    connection_.input.clear();
  } else if (state_ == State::kConnecting) {
    if (const int error = ContinueHandshake()) return Fail(error);
    if (state_ == State::kConnected) {
      PostReminder();
      if (!SignalConnectEvent(this) || state_ != State::kConnected) return;
    }
  } else if (state_ == State::kConnected) {
    if (const int error = Decrypt()) return Fail(error);
    if (!connection_.readable.empty()) {
      if (receive_error) connection_.close_pending = true;
      SignalReadEvent(this);
      return;
    }
  }
  if (receive_error) OnConnectionLost(receive_error);
}

void TlsAdapter::OnWriteEvent(AsyncSocket* socket) {
  if (state_ == State::kNone) return SSLAdapter::OnWriteEvent(socket);
  if (const int error = SendOutput()) return OnConnectionLost(error);
  if (state_ == State::kConnected && connection_.output.empty()) SignalWriteEvent(this);
}

void TlsAdapter::OnCloseEvent(AsyncSocket* socket, int error) {
  if (state_ == State::kNone) return SSLAdapter::OnCloseEvent(socket, error);
  if (!connection_.readable.empty()) {
    connection_.close_pending = true;
  } else if (!connection_.close_pending || !connection_.reminder_pending) {
    // A thread that is stopping has refused the reminder that would report it.
    ReportClose(error);
  }
}

void TlsAdapter::OnMessage(Message& /*message*/) {
  connection_.reminder_pending = false;
  if (!connection_.readable.empty()) {
    SignalReadEvent(this);
  } else if (connection_.close_pending) {
    ReportClose(SocketError::kNone);
  }
}

int TlsAdapter::BeginHandshake() {
  state_ = State::kConnecting;
  connection_.engine = CreateEngine();
  const int error =
      connection_.engine->Start(host_name_, !ignore_bad_cert(), connection_.output.tail());
  return error ? error : SendOutput();
}

int TlsAdapter::ContinueHandshake() {
  if (connection_.input.empty()) return 0;
  bool done = false;
  int error = connection_.engine->Handshake(&connection_.input, connection_.output.tail(), &done);
  if (!error && done) {
    state_ = State::kConnected;
    error = Decrypt();
  }
  return error ? error : SendOutput();
}

int TlsAdapter::Decrypt() {
  const size_t unsent = connection_.output.view().size();
  const int error = connection_.engine->Decrypt(&connection_.input, connection_.readable.tail(),
                                                connection_.output.tail());
  // The engine may answer a record by itself. If that cannot be sent, a close event follows.
  if (!error && connection_.output.view().size() > unsent) SendOutput();
  return error;
}

int TlsAdapter::ReceiveInput(size_t limit) {
  char block[kReceiveStep];
  for (size_t taken = 0; taken < limit;) {
    const int count = wrapped().Recv(block, std::min(sizeof block, limit - taken));
    if (count <= 0) return IsBlocking() ? 0 : GetError();
    connection_.input.append(block, count);
    taken += count;
  }
  return 0;
}

int TlsAdapter::SendOutput() {
  while (!connection_.output.empty()) {
    const std::string_view bytes = connection_.output.view();
    const int count = wrapped().Send(bytes.data(), bytes.size());
    if (count <= 0) return IsBlocking() ? 0 : GetError();
    connection_.output.Take(count);
  }
  return 0;
}

bool TlsAdapter::CheckOpen() {
  if (state_ == State::kConnected) return true;
  SetError(state_ == State::kError ? failure_ : SocketError::kWouldBlock);
  return false;
}

// The wrapped socket speaks up for what is still in the network, and not for bytes that wait here.
void TlsAdapter::PostReminder() {
  if (connection_.reminder_pending) return;
  if (connection_.readable.empty() && !connection_.close_pending) return;
  if (Thread* const thread = Thread::Current()) connection_.reminder_pending = thread->Post(this);
}

// A send may find the peer gone before its last records were read. They are still the user's.
bool TlsAdapter::KeepLastWords() {
  if (state_ != State::kConnected) return false;
  // All of it: the close that follows must not overtake what is still in the network.
  ReceiveInput(SIZE_MAX);
  if (Decrypt()) return false;
  if (!connection_.readable.empty()) connection_.close_pending = true;
  PostReminder();
  return connection_.close_pending;
}

void TlsAdapter::SetFailed(int error) {
  state_ = State::kError;
  failure_ = error;
  connection_.output = {};
  connection_.readable = {};
  SetError(error);
  PostReminder();
}

void TlsAdapter::Fail(int error) {
  SetFailed(error);
  ReportClose(error);
}

void TlsAdapter::OnConnectionLost(int error) {
  if (!KeepLastWords()) Fail(error);
}

void TlsAdapter::ReportClose(int error) {
  connection_.close_pending = false;
  // Until there is a handshake, each event stands for a connect of its own.
  if (std::exchange(connection_.close_reported, state_ != State::kWait)) return;
  SignalCloseEvent(this, error);
}

}  // namespace base
