// Takes over the log for as long as it lives, so that nothing reaches standard error. With a
// threshold below kNone it keeps the records for the test to read.

#pragma once

#include <string>

#include "base/io/log.h"
#include "base/io/memory_stream.h"

namespace test {

class CapturedLog {
 public:
  explicit CapturedLog(base::LogSeverity threshold = base::LogSeverity::kNone) {
    base::LogMessage::LogToDebug(base::LogSeverity::kNone);
    base::LogMessage::LogToStream(&stream_, threshold);
  }
  ~CapturedLog() {
    base::LogMessage::LogToStream(nullptr, base::LogSeverity::kNone);
    base::LogMessage::LogToDebug(base::LogSeverity::kWarning);
  }

  const std::string& text() const { return text_; }

 private:
  std::string text_;
  base::StringStream stream_{text_};
};

}  // namespace test
