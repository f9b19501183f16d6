// The diagnostic log of the process:  LOG(kWarning) << "no answer from " << name;
//
// Warnings and errors go to the debugger or standard error; errors also go to "vorkatel.log", which
// is created in the current directory at load and takes at most 64 MiB. Any thread may log, also
// while the process exits.
//
// A record site that a server, a peer or a stranger can reach as often as it likes is written
// LOG_LIMITED(kError) << "wrong conversation"; so that they cannot fill the disk through it.

#pragma once

#include <cerrno>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

// What follows the macro is evaluated only when the record is wanted.
#define LOG(severity) LOG_AT(::base::LogSeverity::severity)
// For a severity that is known only at run time.
#define LOG_AT(severity) LOG_RECORD(severity, ::base::LogErrorContext::kNone, 0)
// These end the record with a code and its text: the C library's error number, or a code of the
// operating system (socket errors have their Winsock numbers everywhere).
#define LOG_ERRNO(severity) LOG_ERRNO_CODE(severity, errno)
#define LOG_ERRNO_CODE(severity, code) \
  LOG_RECORD(::base::LogSeverity::severity, ::base::LogErrorContext::kErrno, code)
#define LOG_SYSTEM_ERROR(severity, code) \
  LOG_RECORD(::base::LogSeverity::severity, ::base::LogErrorContext::kSystem, code)

// At most LogRate::kRecordsPerSecond records of the site each second. Whatever that held back is
// counted in one record, "n more like this", before the site's next record.
#define LOG_LIMITED(severity) LOG_LIMITED_AT(::base::LogSeverity::severity)
#define LOG_LIMITED_AT(severity)                            \
  !::base::LogMessage::Loggable(severity) ||                \
      ![]() -> ::base::LogRate& {                           \
    static constinit ::base::LogRate rate;                  \
    return rate;                                            \
  }()                                                       \
                       .Admit(__FILE__, __LINE__, severity) \
                   ? static_cast<void>(0)                   \
                   : ::base::LogStatement() &               \
                         ::base::LogMessage(__FILE__, __LINE__, severity).stream()

#define LOG_RECORD(severity, context, code)                                                   \
  !::base::LogMessage::Loggable(severity)                                                     \
      ? static_cast<void>(0)                                                                  \
      : ::base::LogStatement() &                                                              \
            ::base::LogMessage(__FILE__, __LINE__, severity, context, static_cast<int>(code)) \
                .stream()

namespace base {

class StreamInterface;

enum class LogSeverity {
  kSensitive = 0,
  kVerbose = 1,
  kInfo = 2,
  kWarning = 3,
  kError = 4,
  kNone = 5,  // A threshold that no record reaches.
};

enum class LogErrorContext { kNone = 0, kErrno = 1, kSystem = 2 };

// One record. It is written out when it is destroyed.
class LogMessage {
 public:
  static constexpr uint64_t kStreamCapacity = uint64_t{64} << 20;

  // `module` names a loaded library whose message table may know a system error too.
  LogMessage(const char* file, int line, LogSeverity severity,
             LogErrorContext context = LogErrorContext::kNone, int error = 0,
             const char* module = nullptr);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();

  std::ostream& stream() { return text_; }

  static bool Loggable(LogSeverity severity) { return severity >= GetMinLogSeverity(); }
  static LogSeverity GetMinLogSeverity();
  static std::string_view Describe(LogSeverity severity);

  static void LogToDebug(LogSeverity threshold);
  // Borrows `stream` until the next call; once that returns, no thread writes to it any more. The
  // records take at most `capacity` bytes of it, the last of which say that it is full. Every
  // limited site starts afresh.
  static void LogToStream(StreamInterface* stream, LogSeverity threshold,
                          uint64_t capacity = kStreamCapacity);
  // Records from this severity up name it, with their source file and line.
  static void LogContext(LogSeverity threshold);
  static void LogThreads(bool on);
  static void LogTimestamps(bool on);
  static void ResetTimestamps();

 private:
  const LogSeverity severity_;
  std::ostringstream text_;
  std::string extra_;
};

// The allowance of one LOG_LIMITED site. Its clock is the library's, so that a test can drive it.
class LogRate {
 public:
  static constexpr uint32_t kRecordsPerSecond = 5;

  // Whether the site may write a record now; at the start of a new second, first writes how many
  // the last one held back.
  bool Admit(const char* file, int line, LogSeverity severity);

 private:
  uint32_t generation_ = 0;  // Of the log's destination, which starts every allowance afresh.
  uint32_t second_start_ = 0;
  uint32_t written_ = 0;
  uint64_t held_back_ = 0;
};

// Gives both arms of the macro's conditional the type void.
struct LogStatement {
  void operator&(std::ostream&) const {}
};

// Creates the file anew in the current directory and makes it the log stream, for errors.
void OpenLogFile(std::string_view name);

// The last component of a source path.
std::string_view DescribeFile(std::string_view path);

struct ErrorLabel {
  int code;
  const char* name;
};

// `table` ends with an entry that has no name.
std::string ErrorName(int code, const ErrorLabel* table);

enum class TrafficDirection { kSent = 0, kReceived = 1 };

struct LogMultilineState {
  uint32_t word = 0;
};

// Where the logging adapters hand in their traffic. It records none of it.
void LogMultiline(LogSeverity severity, std::string_view label, TrafficDirection direction,
                  const void* data, size_t size, bool hex_mode, LogMultilineState* state);

}  // namespace base
