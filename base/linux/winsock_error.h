// Linux's socket errors under the numbers that Winsock gives them.

#pragma once

namespace base {

// A SocketError for an errno value.
int ToWinsockError(int error);

// The other way, to find a text for it. Any other code stays as it is.
int FromWinsockError(int code);

}  // namespace base
