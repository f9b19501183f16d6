#include "base/io/log.h"

#include <algorithm>
#include <atomic>
#include <locale>
#include <mutex>
#include <sstream>
#include <system_error>

#include "base/io/file_stream.h"
#include "base/io/native_file.h"
#include "base/io/native_log.h"
#include "base/io/pathname.h"
#include "base/text/ascii.h"
#include "base/text/utf.h"
#include "base/thread/clock.h"
#include "base/thread/immortal.h"

namespace base {
namespace {

constexpr std::string_view kLogFileName = "vorkatel.log";
constexpr std::string_view kFullNotice = "The log is full: no further record is written to it.\n";
constexpr std::string_view kLongestTimestamp = "[4294967:295] ";
// Kept free for the notice and its time stamp, whatever the records before it leave.
constexpr size_t kFullNoticeRoom = kLongestTimestamp.size() + kFullNotice.size();
constexpr std::string_view kSeverityNames[] = {"Sensitive", "Verbose", "Info", "Warning", "Error"};

constexpr int kRateWindowMs = 1000;

constexpr char32_t kLastCodePoint = 0x10FFFF;

struct Settings {
  std::atomic<LogSeverity> context_threshold = LogSeverity::kWarning;
  std::atomic<LogSeverity> debug_threshold = LogSeverity::kWarning;
  std::atomic<LogSeverity> stream_threshold = LogSeverity::kWarning;
  std::atomic<bool> thread_ids = false;
  std::atomic<bool> timestamps = false;
  std::atomic<uint32_t> start_tick = 0;
};

constinit Settings settings;

struct Sink {
  std::recursive_mutex mutex;
  std::mutex rates_mutex;  // For the allowances of all limited sites.
  StreamInterface* stream = nullptr;
  uint64_t capacity = 0;
  uint64_t written = 0;
  bool full = false;
  FileStream file;
};

// Bumped by every change of destination, which starts the allowance of every limited site afresh.
constinit std::atomic<uint32_t> destination_generation = 0;

// Never destroyed: other threads, and other files' destructors, may log while the process exits.
Sink& TheSink() {
  static Immortal<Sink> sink;
  return *sink;
}

// It stands in this file so that whatever links a record in also gets the set-up.
struct LogLifetime {
  LogLifetime() {
    settings.start_tick = StartTime();
    OpenLogFile(kLogFileName);
  }

  ~LogLifetime() {
    Sink& sink = TheSink();
    settings.stream_threshold = LogSeverity::kNone;
    // Windows kills the other threads first, so a holder of the lock may never release it. Every
    // record has been flushed, which makes it harmless to leave the file to the system.
    const std::unique_lock lock(sink.mutex, std::try_to_lock);
    if (!lock) return;
    sink.stream = nullptr;
    sink.file.Close();
  }
} log_lifetime;

std::string HexCode(int code) {
  char text[sizeof "0x12345678"];
  FormatBounded(text, "0x%08x", static_cast<unsigned>(code));
  return text;
}

std::string ErrorText(LogErrorContext context, int error, const char* module) {
  if (context == LogErrorContext::kErrno) return std::generic_category().message(error);
  if (context != LogErrorContext::kSystem) return {};
  return std::string(TrimRight(native::SystemErrorText(error, module)));
}

void WriteTimestamp(std::ostream& out) {
  const unsigned elapsed_ms = Time() - settings.start_tick;
  char text[kLongestTimestamp.size() + 1];
  FormatBounded(text, "[%03u:%03u] ", elapsed_ms / 1000, elapsed_ms % 1000);
  out << text;
}

// The length of the well-formed character at the front of `text`, or 0 where the bytes are none:
// a viewer may read an over-long form as the control that it encodes, or swallow what follows.
size_t CharacterLength(std::string_view text, char32_t* c) {
  const size_t length = Utf8Decode(text, c);
  const size_t shortest = *c < 0x80 ? 1 : *c < 0x800 ? 2 : *c < 0x10000 ? 3 : 4;
  const bool surrogate = *c >= 0xD800 && *c < 0xE000;
  return length == shortest && *c <= kLastCodePoint && !surrogate ? length : 0;
}

// Names and texts from outside end up in records: a line break in one would start a record of the
// sender's choosing, and a terminal takes a control sequence as a command.
std::string EscapeControls(std::string text) {
  std::string escaped;
  size_t unchanged_from = 0;
  for (size_t at = 0; at < text.size();) {
    char32_t c = 0;
    const size_t length = CharacterLength(std::string_view(text).substr(at), &c);
    if (length > 0 && !IsControlCharacter(c)) {
      at += length;
      continue;
    }
    escaped.append(text, unchanged_from, at - unchanged_from);
    for (const size_t end = at + std::max<size_t>(length, 1); at < end; ++at) {
      char code[sizeof "\\xff"];
      FormatBounded(code, "\\x%02x", static_cast<uint8_t>(text[at]));
      escaped += code;
    }
    unchanged_from = at;
  }
  if (unchanged_from == 0) return text;
  return escaped.append(text, unchanged_from);
}

void WriteToStream(const std::string& record) {
  Sink& sink = TheSink();
  const std::lock_guard lock(sink.mutex);
  // The process may have begun to exit while this thread waited.
  if (!sink.stream || settings.stream_threshold == LogSeverity::kNone || sink.full) return;
  std::string text = record;
  if (sink.written + record.size() + kFullNoticeRoom > sink.capacity) {
    sink.full = true;
    text.clear();
    if (settings.timestamps) {
      std::ostringstream stamp;
      WriteTimestamp(stamp);
      text = stamp.str();
    }
    text += kFullNotice;
    if (sink.written + text.size() > sink.capacity) return;
  }
  sink.stream->WriteAll(text.data(), text.size());
  sink.stream->Flush();
  sink.written += text.size();
}

}  // namespace

LogMessage::LogMessage(const char* file, int line, LogSeverity severity, LogErrorContext context,
                       int error, const char* module)
    : severity_(severity) {
  // The host's locale would put separators into ports and ids.
  text_.imbue(std::locale::classic());
  if (settings.timestamps) WriteTimestamp(text_);
  if (settings.thread_ids) {
    text_ << '[' << std::hex << native::CurrentThreadId() << std::dec << "] ";
  }
  if (severity >= settings.context_threshold) {
    text_ << Describe(severity) << '(' << DescribeFile(file) << ':' << line << "): ";
  }
  if (context == LogErrorContext::kNone) return;
  extra_ = " : [" + HexCode(error) + ']';
  const std::string description = ErrorText(context, error, module);
  if (!description.empty()) extra_ += ' ' + description;
}

LogMessage::~LogMessage() {
  const std::string record = EscapeControls(text_.str() + extra_) + '\n';
  if (severity_ >= settings.debug_threshold) native::WriteDebugOutput(record);
  if (severity_ >= settings.stream_threshold) WriteToStream(record);
}

LogSeverity LogMessage::GetMinLogSeverity() {
  return std::min(settings.debug_threshold.load(), settings.stream_threshold.load());
}

std::string_view LogMessage::Describe(LogSeverity severity) {
  const auto index = static_cast<size_t>(severity);
  return index < std::size(kSeverityNames) ? kSeverityNames[index] : "<unknown>";
}

void LogMessage::LogToDebug(LogSeverity threshold) { settings.debug_threshold = threshold; }

void LogMessage::LogToStream(StreamInterface* stream, LogSeverity threshold, uint64_t capacity) {
  Sink& sink = TheSink();
  const std::lock_guard lock(sink.mutex);
  sink.stream = stream;
  sink.capacity = capacity;
  sink.written = 0;
  sink.full = false;
  settings.stream_threshold = stream ? threshold : LogSeverity::kNone;
  ++destination_generation;
}

bool LogRate::Admit(const char* file, int line, LogSeverity severity) {
  const uint32_t now = Time();
  uint64_t held_back = 0;
  {
    const std::lock_guard lock(TheSink().rates_mutex);
    const uint32_t generation = destination_generation;
    const int32_t elapsed = TimeDiff(now, second_start_);
    if (generation_ != generation || elapsed < 0 || elapsed >= kRateWindowMs) {
      if (generation_ == generation) held_back = held_back_;
      generation_ = generation;
      second_start_ = now;
      written_ = 0;
      held_back_ = 0;
    }
    if (written_ == kRecordsPerSecond) {
      ++held_back_;
      return false;
    }
    ++written_;
  }
  if (held_back > 0) LogMessage(file, line, severity).stream() << held_back << " more like this";
  return true;
}

void LogMessage::LogContext(LogSeverity threshold) { settings.context_threshold = threshold; }

void LogMessage::LogThreads(bool on) { settings.thread_ids = on; }

void LogMessage::LogTimestamps(bool on) { settings.timestamps = on; }

void LogMessage::ResetTimestamps() { settings.start_tick = Time(); }

void OpenLogFile(std::string_view name) {
  Sink& sink = TheSink();
  const std::lock_guard lock(sink.mutex);
  settings.timestamps = true;
  sink.file.Close();
  const std::string folder = native::CurrentFolder();
  // Whoever could write into the folder could have put a link there, to any file of ours.
  if (!folder.empty()) sink.file.Open(Pathname(folder, name).pathname(), "w+np");
  LogMessage::LogToStream(&sink.file, LogSeverity::kError);
}

std::string_view DescribeFile(std::string_view path) {
  const size_t delimiter = path.find_last_of("/\\");
  return delimiter == std::string_view::npos ? path : path.substr(delimiter + 1);
}

std::string ErrorName(int code, const ErrorLabel* table) {
  if (code == 0) return "No error";
  for (; table && table->name; ++table) {
    if (table->code == code) return table->name;
  }
  return HexCode(code);
}

void LogMultiline(LogSeverity, std::string_view, TrafficDirection, const void*, size_t, bool,
                  LogMultilineState*) {}

}  // namespace base
