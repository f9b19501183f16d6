// Linux's socket errors under the numbers that Winsock gives them.

#pragma once

namespace base {

// A SocketError for an errno value.
int ToWinsockError(int error);

}  // namespace base
