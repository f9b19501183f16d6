#include "base/win32/winsock.h"

namespace base::win32 {
namespace {

// Hosts and companions may count on it from the moment that the library is loaded.
const int kResultAtLoad = WinsockStartup();

}  // namespace

int WinsockStartup() {
  static const int result = [] {
    WSADATA details;
    return WSAStartup(MAKEWORD(1, 0), &details);
  }();
  return result;
}

bool HasUnreadBytes(SOCKET socket) {
  u_long count = 0;
  return ioctlsocket(socket, FIONREAD, &count) == 0 && count > 0;
}

}  // namespace base::win32
