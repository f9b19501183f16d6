/*
 * Sends log records to standard error and looks up thread ids and error texts.
 */
#include "base/io/native_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/linux/winsock_error.h"

namespace base::native {

// Debuggers have no channel of their own here.
void WriteDebugOutput(const std::string& record) {
  for (std::string_view rest = record; !rest.empty();) {
    const ssize_t count = write(STDERR_FILENO, rest.data(), rest.size());
    if (count < 0 && errno == EINTR) continue;
    // A short write goes round again with the rest; any failure but EINTR drops what is left.
    if (count <= 0) return;
    rest.remove_prefix(count);
  }
}

uint32_t CurrentThreadId() { return gettid(); }

std::string SystemErrorText(int code, const char* /*module*/) {
  // strerrordesc_np gives null for a number it does not know.
  const char* const text = strerrordesc_np(FromWinsockError(code));
  return text ? text : "";
}

}  // namespace base::native
