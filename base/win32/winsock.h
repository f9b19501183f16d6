// Winsock's header, and its start.

#pragma once

#include "base/win32/system.h"

// It needs the definitions above.
#include <ws2tcpip.h>

namespace base::win32 {

// Starts Winsock once, at load or at the first call, and gives the result of that. The system
// cleans it up at exit: WSACleanup waits for threads, which under the loader's lock never ends.
int WinsockStartup();

// Whether bytes wait to be read.
bool HasUnreadBytes(SOCKET socket);

}  // namespace base::win32
