/*
 * Starts a program with its output going to files and its input coming from a socket, and follows
 * it through those. AwaitLine rereads the output file through TakeLine while running() polls for
 * the end, and Reap records the exit code once, on which running, Signal, Kill and Finish all
 * rest. The log functions go by the folders on disk, so they also cover programs whose Process is
 * gone.
 */
#include "tests/lab/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>

namespace lab {
namespace {

namespace fs = std::filesystem;

constexpr char kProcessesFolder[] = "processes";
constexpr char kOutputLog[] = "stdout.log";
constexpr char kErrorLog[] = "stderr.log";
constexpr size_t kShownLogBytes = 12'000;
constexpr int kSignalExitBase = 128;

pid_t Spawn(const Command& command, const fs::path& folder, int input) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Actions run in this order: the folder is entered first, since the log names are relative to
  // it. The logs are opened without O_CREAT, so the constructor must have made them.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, kOutputLog, O_WRONLY | O_APPEND, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, kErrorLog, O_WRONLY | O_APPEND, 0);
  pid_t id = 0;
  const int error = posix_spawnp(&id, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The error is returned, not set in errno, so it is copied there for the check.
  errno = error;
  CheckSystem(error == 0, "start " + command[0]);
  return id;
}

std::vector<fs::path> ListLogs() {
  std::vector<fs::path> logs;
  // Without the folder, which the first process makes, this leaves an empty list instead of
  // throwing.
  std::error_code none_started;
  for (const auto& folder : fs::directory_iterator(Root() / kProcessesFolder, none_started)) {
    for (const auto& file : fs::directory_iterator(folder)) {
      if (file.path().extension() == ".log") logs.push_back(file);
    }
  }
  std::sort(logs.begin(), logs.end());
  return logs;
}

}  // namespace

Process::Process(const Command& command)
    : folder_(NewFolder(kProcessesFolder / fs::path(command.at(0)).filename())) {
  WriteFile(folder_ / kOutputLog, "");
  WriteFile(folder_ / kErrorLog, "");
  output_ = Descriptor(open((folder_ / kOutputLog).c_str(), O_RDONLY | O_CLOEXEC), "open");

  // Unlike a pipe, a socket can be written without the risk of SIGPIPE.
  int ends[2];
  CheckSystem(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "socketpair");
  input_ = Descriptor(ends[0], "socketpair");
  // This copy closes when the constructor ends, so that writing fails once the program has closed
  // its own.
  const Descriptor far_end(ends[1], "socketpair");
  id_ = Spawn(command, folder_, far_end.get());
}

bool Process::running() {
  Reap(WNOHANG);
  return !exit_code_;
}

bool Process::WriteLine(std::string_view line) {
  const std::string bytes = std::string(line) + '\n';
  return send(input_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == std::ssize(bytes);
}

std::optional<std::string> Process::ReadLine(Duration limit) { return AwaitLine("", limit); }

std::optional<std::string> Process::AwaitLine(std::string_view prefix, Duration limit) {
  std::optional<std::string> line;
  WaitFor(
      [&] {
        // Asked first, so that nothing written just before the end is missed.
        const bool ended = !running();
        // Lines without the prefix are dropped for good, so waits must follow the order of the
        // output.
        do {
          line = TakeLine();
        } while (line && !line->starts_with(prefix));
        return line || ended;
      },
      limit);
  if (line) line->erase(0, prefix.size());
  return line;
}

std::optional<int> Process::Finish(Duration limit) {
  input_ = Descriptor();
  WaitFor([this] { return !running(); }, limit);
  return exit_code_;
}

void Process::Signal(int number) {
  // Once reaped, the process number may pass to another process, so it is signalled only while
  // running() finds no exit code.
  if (running()) kill(id_, number);
}

void Process::Kill() {
  Signal(SIGKILL);
  Reap(0);
}

// Part of a line stays in unread_ until its end arrives. With "ab" held and "c\nd" read, the
// search starts at 2, finds the end at 3, gives "abc" and keeps "d".
std::optional<std::string> Process::TakeLine() {
  size_t end = unread_.find('\n');
  while (end == std::string::npos) {
    char block[16384];
    const ssize_t count = read(output_.get(), block, sizeof block);
    if (count <= 0) return std::nullopt;
    unread_.append(block, count);
    end = unread_.find('\n', unread_.size() - count);
  }
  std::string line = unread_.substr(0, end);
  unread_.erase(0, end + 1);
  return line;
}

void Process::Reap(int wait_flags) {
  int status = 0;
  if (!exit_code_ && waitpid(id_, &status, wait_flags) == id_) exit_code_ = ExitCode(status);
}

std::string Program(const std::string& name) {
  return fs::read_symlink("/proc/self/exe").replace_filename(name);
}

void Shell(const std::string& script) {
  Process shell({"sh", "-ec", script});
  // A run past the time limit gives no code, which also differs from 0 and throws. The folder is
  // then kept, with its logs.
  if (shell.Finish() != 0) {
    throw Error("failed: " + script + "\n" + ReadFile(shell.folder() / kErrorLog));
  }
  fs::remove_all(shell.folder());
}

int ExitCode(int wait_status) {
  // An exit with 3 gives 3, and death by SIGKILL, number 9, gives 137.
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                : kSignalExitBase + WTERMSIG(wait_status);
}

std::string CollectLogs() {
  std::string shown;
  for (const fs::path& log : ListLogs()) {
    std::string text = ReadFile(log);
    if (text.empty()) continue;
    // The end is kept: of 15,000 bytes, the first 3,000 give way to the mark.
    if (text.size() > kShownLogBytes) text.replace(0, text.size() - kShownLogBytes, "[...]");
    shown += "---- " + log.lexically_relative(Root() / kProcessesFolder).string() + "\n";
    shown += text.ends_with('\n') ? text : text + '\n';
  }
  return shown;
}

bool LogsHoldSanitizerReport() {
  const std::vector<fs::path> logs = ListLogs();
  return std::any_of(logs.begin(), logs.end(), [](const fs::path& log) {
    if (log.filename() != kErrorLog) return false;
    const std::string text = ReadFile(log);
    return text.find("Sanitizer:") != std::string::npos ||
           text.find(": runtime error: ") != std::string::npos;
  });
}

void DiscardLogs() {
  for (const fs::path& log : ListLogs()) fs::remove(log);
}

}  // namespace lab
