// A program that runs in the lab, on the host where the starting thread is (see Host::Start).
//
// Each has a new working folder, in which its output goes to files: it never blocks on a reader,
// and its last words can be shown when a test fails. Destroying the object kills the program.

#pragma once

#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/lab/descriptor.h"
#include "tests/lab/lab.h"

namespace lab {

using Command = std::vector<std::string>;

class Process {
 public:
  explicit Process(const Command& command);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { Kill(); }

  pid_t id() const { return id_; }
  const std::filesystem::path& folder() const { return folder_; }
  bool running();

  // False when the program no longer reads.
  bool WriteLine(std::string_view line);

  // The next line of its standard output. Nothing when the program has ended or the limit ran out;
  // a limit of zero only looks.
  std::optional<std::string> ReadLine(Duration limit = kPatience);
  // Skips to the next line that starts with `prefix`, and gives the rest of it.
  std::optional<std::string> AwaitLine(std::string_view prefix, Duration limit = kPatience);

  // Ends its input and waits for its exit code. Nothing when the limit ran out.
  std::optional<int> Finish(Duration limit = kPatience);

  void Signal(int number);
  // Gives it no chance to say goodbye, and waits until it is gone.
  void Kill();

 private:
  std::optional<std::string> TakeLine();
  void Reap(int wait_flags);

  const std::filesystem::path folder_;
  Descriptor input_;
  Descriptor output_;
  std::string unread_;
  pid_t id_ = 0;
  std::optional<int> exit_code_;
};

// The path of a program that is built next to this one.
std::string Program(const std::string& name);

// Runs a shell script to its end, and throws at the first command that fails.
void Shell(const std::string& script);

// A status from wait() as a shell reports it: 128 and the number for death by a signal.
int ExitCode(int wait_status);

// The end of what each program wrote to its outputs and to the *.log files in its folder.
std::string CollectLogs();
// Whether a sanitizer has spoken in any of them. A killed program has no exit code to say so.
bool LogsHoldSanitizerReport();
void DiscardLogs();

}  // namespace lab
