/*
 * Fills a buffer from the kernel's random source, continuing after short reads and signals; after
 * a false return its content is incomplete.
 */
#include "base/text/secure_random.h"

#include <sys/random.h>

#include <cerrno>

namespace base {

bool FillSecureRandom(void* buffer, size_t size) {
  for (size_t filled = 0; filled < size;) {
    const ssize_t count = getrandom(static_cast<char*>(buffer) + filled, size - filled, 0);
    if (count < 0 && errno != EINTR) return false;
    if (count > 0) filled += count;
  }
  return true;
}

}  // namespace base
