#include "base/net/async_socks_proxy_socket.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/io/log.h"
#include "base/net/byte_buffer.h"

namespace base {
namespace {

constexpr char kVersion = 5;
constexpr char kAuthenticationVersion = 1;
constexpr char kConnectCommand = 1;
constexpr char kReserved = 0;
constexpr char kSuccess = 0;

enum Method : char { kNoAuthentication = 0, kUsernameAndPassword = 2 };
enum AddressType : char { kIPv4 = 1, kDomainName = 3, kIPv6 = 4 };

constexpr size_t kMaxTextSize = 255;
constexpr size_t kAnswerSize = 2;
constexpr size_t kReplyHeaderSize = 4;
constexpr size_t kPortSize = 2;

// Nothing for an unknown type. A name's size is a lower bound until its first byte has come.
std::optional<size_t> AddressSize(char type, std::string_view address) {
  switch (type) {
    case kIPv4:
      return 4;
    case kIPv6:
      return 16;
    case kDomainName:
      return 1 + (address.empty() ? 0 : static_cast<uint8_t>(address[0]));
    default:
      return std::nullopt;
  }
}

}  // namespace

AsyncSocksProxySocket::AsyncSocksProxySocket(std::unique_ptr<AsyncSocket> socket,
                                             const SocketAddress& proxy, std::string_view username,
                                             const CryptString& password)
    : BufferedReadAdapter(std::move(socket)),
      proxy_(proxy),
      username_(username),
      password_(password) {}

int AsyncSocksProxySocket::Connect(const SocketAddress& destination) {
  destination_ = destination;
  state_ = State::kError;
  return ConnectWrapped(proxy_);
}

void AsyncSocksProxySocket::OnConnectEvent(AsyncSocket* /*socket*/) {
  const size_t name_size = destination_.IsUnresolved() ? destination_.hostname().size() : 0;
  if (std::max({username_.size(), password_.GetLength(), name_size}) > kMaxTextSize) {
    LOG(kWarning) << "a user name, password or host name is too long for SOCKS";
    return Fail(SocketError::kAccessDenied);
  }
  std::string methods = {kNoAuthentication};
  if (!username_.empty()) methods += kUsernameAndPassword;
  SendHandshake(std::string{kVersion, static_cast<char>(methods.size())} + methods);
  state_ = State::kGreetingSent;
}

void AsyncSocksProxySocket::ProcessInput() {
  if (state_ == State::kGreetingSent && !ReadChosenMethod()) return;
  if (state_ == State::kAuthenticationSent && !ReadAuthenticationStatus()) return;
  if (state_ == State::kConnectSent) ReadConnectReply();
}

bool AsyncSocksProxySocket::ReadChosenMethod() {
  if (input().size() < kAnswerSize) return false;
  const char method = input()[1];
  if (input()[0] != kVersion || (method != kNoAuthentication && method != kUsernameAndPassword)) {
    Fail(SocketError::kNone);
    return false;
  }
  Consume(kAnswerSize);
  method == kNoAuthentication ? SendConnect() : SendAuthentication();
  return true;
}

bool AsyncSocksProxySocket::ReadAuthenticationStatus() {
  if (input().size() < kAnswerSize) return false;
  if (input()[0] != kAuthenticationVersion || input()[1] != kSuccess) {
    Fail(SocketError::kAccessDenied);
    return false;
  }
  Consume(kAnswerSize);
  SendConnect();
  return true;
}

void AsyncSocksProxySocket::ReadConnectReply() {
  const std::string_view reply = input();
  if (reply.size() < kReplyHeaderSize) return;
  const std::optional<size_t> address_size = AddressSize(reply[3], reply.substr(kReplyHeaderSize));
  if (reply[0] != kVersion || reply[1] != kSuccess || !address_size) {
    return Fail(SocketError::kNone);
  }
  const size_t size = kReplyHeaderSize + *address_size + kPortSize;
  if (reply.size() < size) return;
  Consume(size);
  state_ = State::kTunnel;
  FinishHandshake();
}

void AsyncSocksProxySocket::SendAuthentication() {
  WipedBuffer request;
  request.Append(std::string{kAuthenticationVersion, static_cast<char>(username_.size())});
  request.Append(username_ + static_cast<char>(password_.GetLength()));
  request.Append(password_);
  SendHandshake(request.view());
  state_ = State::kAuthenticationSent;
}

void AsyncSocksProxySocket::SendConnect() {
  ByteBuffer request(std::string{kVersion, kConnectCommand, kReserved});
  if (destination_.IsUnresolved()) {
    request.WriteUInt8(kDomainName);
    request.WriteUInt8(static_cast<uint8_t>(destination_.hostname().size()));
    request.WriteString(destination_.hostname());
  } else {
    request.WriteUInt8(kIPv4);
    request.WriteUInt32(destination_.ip());
  }
  request.WriteUInt16(destination_.port());
  SendHandshake(request.View());
  state_ = State::kConnectSent;
}

void AsyncSocksProxySocket::Fail(int error) {
  state_ = State::kError;
  Close();
  SetError(SocketError::kAccessDenied);
  SignalCloseEvent(this, error);
}

}  // namespace base
