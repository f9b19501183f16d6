#include "base/io/check.h"

#include <cstdlib>

#include "base/io/log.h"

namespace base {

void CheckFailed(const char* file, int line, const char* condition) {
  LogMessage(file, line, LogSeverity::kError).stream() << "check failed: " << condition;
  std::abort();
}

}  // namespace base
