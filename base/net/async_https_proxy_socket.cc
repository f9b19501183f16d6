/*
 * Opens a connection through an HTTP proxy and, unless the destination uses kHttpPort, asks for a
 * tunnel with CONNECT before the user may talk. Once the proxy is reached, SendRequest writes the
 * request, and ProcessInput moves state_ through the reply line by line. A challenge that can be
 * answered leaves its response in extra_headers_; the rest of the reply is skipped and the request
 * repeated, on the same connection or a new one. The exchange ends in FinishHandshake or in Fail.
 */
#include "base/net/async_https_proxy_socket.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "base/deployment.h"
#include "base/io/log.h"
#include "base/net/message_box.h"
#include "base/net/socket_address.h"
#include "base/text/ascii.h"
#include "base/text/number.h"

namespace base {
namespace {

constexpr uint32_t kStatusOk = 200;
constexpr uint32_t kStatusProxyAuthenticationRequired = 407;

// Leaves text as it was when the prefix is missing, so callers can try one prefix after another.
bool SkipPrefix(std::string_view* text, std::string_view prefix) {
  if (!StartsWithIgnoreCase(*text, prefix)) return false;
  text->remove_prefix(prefix.size());
  return true;
}

std::optional<uint32_t> TakeNumber(std::string_view* text) {
  const std::string_view number = TrimLeft(*text);
  // The first character must be a digit, which also rules out a sign.
  if (number.empty() || !IsAsciiDigit(number[0])) return std::nullopt;
  *text = TrimLeft(number, "0123456789");
  return ParseLeadingNumber<uint32_t>(number);
}

std::optional<uint32_t> ParseStatus(std::string_view line) {
  // Anything before "HTTP/" is ignored; if it is missing, the line becomes empty and no status
  // results. "HTTP/1.0 407 Denied" yields 1, then 0, then 407. The 0 does not stop the chain,
  // because the optionals are tested for having a value.
  line.remove_prefix(std::min(line.find("HTTP/"), line.size()));
  const bool has_version = SkipPrefix(&line, "HTTP/") && TakeNumber(&line) &&
                           SkipPrefix(&line, ".") && TakeNumber(&line);
  return has_version ? TakeNumber(&line) : std::nullopt;
}

// In C's notation: "0x" begins a hexadecimal number and "0" an octal one.
uint32_t ParseLength(std::string_view text) {
  text = TrimLeft(text);
  // "0x1F" drops its prefix and is read as 31, "010" as 8 and "10" as 10.
  const int radix = SkipPrefix(&text, "0x") ? 16 : text.starts_with('0') ? 8 : 10;
  return ParseLeadingNumber<uint32_t>(text, radix);
}

void ReportUnknownMechanisms(const std::string& names) {
  static std::atomic<bool> shown = false;
  // One box at most for the whole process. The test for empty names comes first, or a call with
  // nothing to show would use it up.
  if (names.empty() || shown.exchange(true)) return;
  ShowMessageBox("Oops!", std::string("The connection to the service failed because of an "
                                      "incompatibility with your proxy. Please report the "
                                      "information below through ") +
                              kIssueFormAddress + ". We are sorry for the trouble.\n\n" + names);
}

}  // namespace

AsyncHttpsProxySocket::AsyncHttpsProxySocket(std::unique_ptr<AsyncSocket> socket,
                                             std::string_view user_agent,
                                             const SocketAddress& proxy, std::string_view username,
                                             const CryptString& password)
    : BufferedReadAdapter(std::move(socket)),
      proxy_(proxy),
      user_agent_(user_agent),
      username_(username),
      password_(password) {}

int AsyncHttpsProxySocket::Connect(const SocketAddress& destination) {
  // Whoever named the destination could otherwise write requests of their own to the proxy.
  if (destination.hostname().find_first_of("\r\n") != std::string::npos) {
    return Refuse(SocketError::kAddressNotAvailable);
  }
  // Drops headers and authentication left from an earlier attempt. State kError also makes
  // ProcessInput ignore input until SendRequest starts a new reply.
  ForgetExchange();
  destination_ = destination;
  // The connection goes to the proxy; the destination appears only in the CONNECT request.
  return ConnectWrapped(proxy_, NeedsTunnel());
}

int AsyncHttpsProxySocket::Close() {
  ForgetExchange();
  return BufferedReadAdapter::Close();
}

void AsyncHttpsProxySocket::OnConnectEvent(AsyncSocket* /*socket*/) {
  if (NeedsTunnel()) return SendRequest();
  state_ = State::kTunnel;
  FinishHandshake();
}

void AsyncHttpsProxySocket::OnCloseEvent(AsyncSocket* socket, int error) {
  // A clean close in kWaitClose is the expected end of a reply to a challenge. Any other close is
  // passed on.
  if (state_ != State::kWaitClose || error != SocketError::kNone) {
    return BufferedReadAdapter::OnCloseEvent(socket, error);
  }
  state_ = State::kError;
  // extra_headers_ and auth_context_ survive the reconnect, so OnConnectEvent repeats the request
  // with the response to the challenge. A connect that is merely pending is no failure.
  if (ConnectWrapped(proxy_) < 0 && !IsBlocking()) Fail(GetError());
}

void AsyncHttpsProxySocket::ProcessInput() {
  // After the handshake, input is no longer a proxy reply; without this check each arrival would
  // finish or fail the handshake again. The comparisons need the reading states to come before
  // kTunnel in the enum, and kWaitClose and kError after it.
  if (state_ >= State::kTunnel) return;
  while (state_ < State::kTunnel) {
    // False means that more input is needed; state_ keeps the place until the next call.
    if (!(state_ == State::kSkipBody ? SkipBody() : ReadLine())) return;
  }
  if (state_ == State::kTunnel) return FinishHandshake();
  if (state_ == State::kError) return Fail(deferred_error_);
  // Only kWaitClose gets here. The connection is closed from this side instead of waiting for the
  // proxy, and the direct call to OnCloseEvent starts the reconnect.
  wrapped().Close();
  OnCloseEvent(&wrapped(), SocketError::kNone);
}

bool AsyncHttpsProxySocket::NeedsTunnel() const { return destination_.port() != kHttpPort; }

void AsyncHttpsProxySocket::ForgetExchange() {
  state_ = State::kError;
  extra_headers_.clear();
  auth_context_.reset();
  unknown_mechanisms_.clear();
}

void AsyncHttpsProxySocket::SendRequest() {
  std::string request = "CONNECT " + destination_.ToString() + " HTTP/1.0\r\n";
  request += "User-Agent: " + user_agent_ + "\r\n";
  request += "Host: " + destination_.IPAsString() + "\r\n";
  request += "Content-Length: 0\r\n";
  request += "Proxy-Connection: Keep-Alive\r\n";
  // Each extra header brings its own line end, so the last "\r\n" is the blank line that closes
  // the request.
  SendHandshake(request + extra_headers_ + "\r\n");

  state_ = State::kStatusLine;
  // Assumed until the reply contains "Proxy-Connection: Keep-Alive".
  expect_close_ = true;
  body_left_ = 0;
  deferred_error_ = SocketError::kNone;
  // A response is sent once; another challenge has to produce a new one.
  extra_headers_.clear();
}

bool AsyncHttpsProxySocket::ReadLine() {
  const size_t end = input().find('\n');
  // An incomplete line stays in the buffer until the rest arrives.
  if (end == std::string_view::npos) return false;
  std::string_view line = input().substr(0, end);
  if (line.ends_with('\r')) line.remove_suffix(1);

  if (line.empty()) {
    EndHeaders();
  } else if (state_ == State::kStatusLine) {
    ProcessStatusLine(line);
  } else {
    ProcessHeader(line);
  }
  // line is a view into the input, so it may be consumed only after processing.
  Consume(end + 1);
  return true;
}

bool AsyncHttpsProxySocket::SkipBody() {
  // With 100 bytes left and 60 at hand, 60 are consumed and 40 wait for the next input. A body of
  // length 0 ends the response at once.
  const size_t count = std::min<size_t>(body_left_, input().size());
  Consume(count);
  body_left_ -= static_cast<uint32_t>(count);
  if (body_left_ > 0) return false;
  EndResponse();
  return true;
}

void AsyncHttpsProxySocket::ProcessStatusLine(std::string_view line) {
  const std::optional<uint32_t> status = ParseStatus(line);
  if (!status) {
    state_ = State::kError;
  } else if (status == kStatusOk) {
    state_ = State::kTunnelHeaders;
  } else if (status == kStatusProxyAuthenticationRequired) {
    state_ = State::kAuthenticate;
  } else {
    LOG(kWarning) << "the proxy answered with status " << *status;
    state_ = State::kErrorHeaders;
  }
}

void AsyncHttpsProxySocket::ProcessHeader(std::string_view line) {
  // Once a challenge is answered the state is kSkipHeaders, so further ones in the same reply are
  // passed over.
  if (state_ == State::kAuthenticate && SkipPrefix(&line, "Proxy-Authenticate:")) {
    ProcessChallenge(line);
  } else if (SkipPrefix(&line, "Content-Length:")) {
    body_left_ = ParseLength(line);
  } else if (StartsWithIgnoreCase(line, "Proxy-Connection: Keep-Alive")) {
    expect_close_ = false;
  }
}

void AsyncHttpsProxySocket::ProcessChallenge(std::string_view challenge) {
  std::string response, mechanism;
  const HttpAuthResult result = HttpAuthenticate(challenge, proxy_, "CONNECT", "/", username_,
                                                 password_, &auth_context_, &response, &mechanism);
  if (result == HttpAuthResult::kIgnore) {
    // The state stays kAuthenticate, so the next challenge gets its chance; the names are kept in
    // case none can be used.
    unknown_mechanisms_ += (unknown_mechanisms_.empty() ? "" : ", ") + mechanism;
    return;
  }
  unknown_mechanisms_.clear();
  if (result == HttpAuthResult::kResponse) {
    extra_headers_ = "Authorization: " + response + "\r\nProxy-Authorization: " + response + "\r\n";
    state_ = State::kSkipHeaders;
    return;
  }
  // Fail reports this once the headers have ended; for other results the error stays kNone.
  if (result == HttpAuthResult::kCredentials) deferred_error_ = SocketError::kAccessDenied;
  state_ = State::kErrorHeaders;
}

void AsyncHttpsProxySocket::EndHeaders() {
  if (state_ == State::kTunnelHeaders) {
    state_ = State::kTunnel;
  } else if (state_ == State::kSkipHeaders) {
    state_ = State::kSkipBody;
  } else {
    // Names are left only if every challenge was of an unknown kind; otherwise this shows nothing.
    ReportUnknownMechanisms(unknown_mechanisms_);
    state_ = State::kError;
  }
}

void AsyncHttpsProxySocket::EndResponse() {
  // On a kept connection the request goes out again at once, and ProcessInput continues with the
  // new status line.
  if (!expect_close_) return SendRequest();
  state_ = State::kWaitClose;
}

void AsyncHttpsProxySocket::Fail(int error) {
  Close();
  // Set after Close, so that closing cannot replace the error that the handler may look up.
  SetError(error);
  SignalCloseEvent(this, error);
}

}  // namespace base
