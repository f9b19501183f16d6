/*
 * Translates between errno values and Winsock's socket errors. Both directions search the same
 * table from the top and take the first match, so the order of its rows decides which errno a
 * shared Winsock code turns back into.
 */
#include "base/linux/winsock_error.h"

#include <cerrno>

#include "base/net/socket_error.h"

namespace base {
namespace {

struct Translation {
  int linux_error;
  int winsock_error;
};

// Several errno values share a code, and the first row wins on the way back: EPIPE becomes kReset,
// but kReset becomes ECONNRESET. Likewise kWouldBlock gives EAGAIN, not EINPROGRESS. A new row for
// a code already listed belongs below the existing one unless it should take over.
constexpr Translation kTranslations[] = {
    {0, SocketError::kNone},
    {EAGAIN, SocketError::kWouldBlock},
    {EINPROGRESS, SocketError::kWouldBlock},
    {EINTR, SocketError::kInterrupted},
    {EACCES, SocketError::kAccessDenied},
    {EPERM, SocketError::kAccessDenied},
    {EFAULT, SocketError::kBadAddress},
    {EINVAL, SocketError::kInvalidArgument},
    {EMFILE, SocketError::kTooManySockets},
    {ENFILE, SocketError::kTooManySockets},
    {EALREADY, SocketError::kAlready},
    {EBADF, SocketError::kNotSocket},
    {ENOTSOCK, SocketError::kNotSocket},
    {EMSGSIZE, SocketError::kMessageTooLong},
    {ENOPROTOOPT, SocketError::kUnknownOption},
    {EOPNOTSUPP, SocketError::kNotSupported},
    {EADDRINUSE, SocketError::kAddressInUse},
    {EADDRNOTAVAIL, SocketError::kAddressNotAvailable},
    {ENETDOWN, SocketError::kNetworkDown},
    {ENETUNREACH, SocketError::kNetworkUnreachable},
    {ENETRESET, SocketError::kNetworkReset},
    {ECONNABORTED, SocketError::kAborted},
    {ECONNRESET, SocketError::kReset},
    {EPIPE, SocketError::kReset},
    {ENOBUFS, SocketError::kNoBuffers},
    {ENOMEM, SocketError::kNoBuffers},
    {EISCONN, SocketError::kIsConnected},
    {ENOTCONN, SocketError::kNotConnected},
    {EDESTADDRREQ, SocketError::kNotConnected},
    {ESHUTDOWN, SocketError::kShutDown},
    {ETIMEDOUT, SocketError::kTimedOut},
    {ECONNREFUSED, SocketError::kRefused},
    {EHOSTDOWN, SocketError::kHostDown},
    {EHOSTUNREACH, SocketError::kHostUnreachable},
};

}  // namespace

int ToWinsockError(int error) {
  for (const Translation& translation : kTranslations) {
    if (translation.linux_error == error) return translation.winsock_error;
  }
  // An errno without a row loses its identity here; FromWinsockError cannot bring it back.
  return SocketError::kSystemFailure;
}

int FromWinsockError(int code) {
  for (const Translation& translation : kTranslations) {
    if (translation.winsock_error == code) return translation.linux_error;
  }
  // This lets plain errno values without a row pass through.
  return code;
}

}  // namespace base
