// The errors of sockets: Winsock's numbers on every platform, because hosts see them. They are
// plain integers, since a TLS failure travels the same way with its provider's own status.

#pragma once

namespace base {

struct SocketError {
  static constexpr int kNone = 0;
  static constexpr int kTryAgain = 11;
  static constexpr int kProbeFailed = 22;
  static constexpr int kInterrupted = 10004;
  static constexpr int kAccessDenied = 10013;
  static constexpr int kBadAddress = 10014;
  static constexpr int kInvalidArgument = 10022;
  static constexpr int kTooManySockets = 10024;
  static constexpr int kWouldBlock = 10035;
  static constexpr int kInProgress = 10036;
  static constexpr int kAlready = 10037;
  static constexpr int kNotSocket = 10038;
  static constexpr int kMessageTooLong = 10040;
  static constexpr int kUnknownOption = 10042;
  static constexpr int kNotSupported = 10045;
  static constexpr int kAddressInUse = 10048;
  static constexpr int kAddressNotAvailable = 10049;
  static constexpr int kNetworkDown = 10050;
  static constexpr int kNetworkUnreachable = 10051;
  static constexpr int kNetworkReset = 10052;
  static constexpr int kAborted = 10053;
  static constexpr int kReset = 10054;
  static constexpr int kNoBuffers = 10055;
  static constexpr int kIsConnected = 10056;
  static constexpr int kNotConnected = 10057;
  static constexpr int kShutDown = 10058;
  static constexpr int kTimedOut = 10060;
  static constexpr int kRefused = 10061;
  static constexpr int kHostDown = 10064;
  static constexpr int kHostUnreachable = 10065;
  static constexpr int kSystemFailure = 10107;
};

constexpr bool IsBlockingError(int error) {
  return error == SocketError::kWouldBlock || error == SocketError::kTryAgain ||
         error == SocketError::kInProgress;
}

}  // namespace base
