#include "tests/lab/lab.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "tests/lab/certificates.h"
#include "tests/lab/network.h"
#include "tests/lab/process.h"

namespace lab {
namespace {

namespace fs = std::filesystem;

// A lab program runs three times: outside, as the first process of the lab, and as itself.
constexpr char kStageVariable[] = "VORKATEL_LAB";
constexpr char kInitStage[] = "init";
constexpr char kReadyStage[] = "ready";

constexpr uint16_t kFirstPort = 7000;

// Owns nothing outside the lab, where a root that starts it maps this user beside itself.
constexpr uid_t kOtherUser = 1'000'000'000;

void Mount(const fs::path& source, const fs::path& target, const char* type, unsigned long flags,
           const std::string& options = "") {
  CheckSystem(mount(source.c_str(), target.c_str(), type, flags, options.c_str()) == 0,
              "mount on " + target.string());
}

void ReplaceSystemFile(const fs::path& path, std::string_view content) {
  const fs::path replacement = Root() / path.filename();
  WriteFile(replacement, content);
  Mount(replacement, path, nullptr, MS_BIND);
}

void Furnish() {
  Mount("tmpfs", Root(), "tmpfs", 0);
  ReplaceSystemFile("/etc/nsswitch.conf", "passwd: files\ngroup: files\nhosts: files\n");
  ReplaceSystemFile("/etc/hosts", "127.0.0.1 localhost\n");
  AddHostName(kServerName);

  // ip and nft are not on an ordinary user's path.
  const char* path = std::getenv("PATH");
  setenv("PATH", (std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin").c_str(), 1);
  setenv("KRB5_CONFIG", "/dev/null", 1);
  setenv("SSL_CERT_FILE", AuthorityFile().c_str(), 1);
  setenv("SSL_CERT_DIR", Root().c_str(), 1);
  CreateAuthority();
  CreatePublicSegment();
}

void WriteTo(const std::string& path, std::string_view content) {
  std::ofstream file(path);
  CheckSystem(static_cast<bool>(file << content << std::flush), "write " + path);
}

// The process has entered a user namespace of its own. Root may map more users than itself there.
void MapUsers(pid_t process) {
  const std::string folder = "/proc/" + std::to_string(process) + "/";
  WriteTo(folder + "setgroups", "deny");
  WriteTo(folder + "uid_map",
          "0 0 1\n" + std::to_string(kOtherUser) + ' ' + std::to_string(kOtherUser) + " 1\n");
  WriteTo(folder + "gid_map", "0 0 1\n");
}

// The descriptors through which the first process of the lab says that it is there, and then hears
// that its users are mapped. It waits in a shell: unshare may not enter a user namespace from a
// process with threads, as a sanitizer's runtime has them.
constexpr int kMappedDescriptor = 3;
constexpr int kEnteredDescriptor = 4;
constexpr char kAwaitMaps[] = R"(echo >&4 && read -r mapped <&3 && exec "$0" "$@" 3<&- 4>&-)";

// Runs this program in its next stage, behind the words of `command`, and gives its exit code.
// With `map_users`, the command has made a user namespace and runs kAwaitMaps in it.
int RunStage(const char* stage, std::vector<const char*> command, char** argv,
             bool map_users = false) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  command.push_back(self.c_str());
  while (*++argv) command.push_back(*argv);
  command.push_back(nullptr);
  setenv(kStageVariable, stage, 1);

  int entered[2];
  int mapped[2];
  CheckSystem(pipe2(entered, O_CLOEXEC) == 0 && pipe2(mapped, O_CLOEXEC) == 0, "pipe");
  const pid_t child = fork();
  CheckSystem(child >= 0, "fork");
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (map_users &&
        (dup2(mapped[0], kMappedDescriptor) < 0 || dup2(entered[1], kEnteredDescriptor) < 0)) {
      _exit(EXIT_FAILURE);
    }
    execvp(command[0], const_cast<char**>(command.data()));
    std::perror(command[0]);
    _exit(EXIT_FAILURE);
  }
  close(entered[1]);
  close(mapped[0]);
  if (map_users) {
    char byte = 0;
    CheckSystem(read(entered[0], &byte, 1) == 1, "enter a user namespace");
    MapUsers(child);
    CheckSystem(write(mapped[1], "\n", 1) == 1, "map the users");
  }
  close(entered[0]);
  close(mapped[1]);
  // The first process of the lab also reaps every orphan.
  int status = 0;
  for (pid_t ended = 0; ended != child;) {
    ended = wait(&status);
    CheckSystem(ended >= 0 || errno == EINTR, "wait");
  }
  return ExitCode(status);
}

int RunOutside(char** argv) {
  std::vector<const char*> command = {"unshare", "--net",        "--mount",      "--pid",
                                      "--fork",  "--kill-child", "--mount-proc", "--"};
  // Without root, only the user's own id can be mapped, and unshare does that.
  const bool root = geteuid() == 0;
  command.insert(command.begin() + 1, root ? "--user" : "--map-root-user");
  if (root) command.insert(command.end(), {"sh", "-c", kAwaitMaps});
  return RunStage(kInitStage, command, argv, /*map_users=*/root);
}

int RunAsInit(char** argv) {
  Furnish();
  const int code = RunStage(kReadyStage, {}, argv);
  if (code != 0 && code != ExitCode(SIGINT)) std::cerr << CollectLogs();
  return code;
}

}  // namespace

void Enter(char** argv) {
  const char* stage = std::getenv(kStageVariable);
  if (stage && std::string_view(stage) == kReadyStage) return;
  try {
    // The mounts must never land on the real system, whatever the environment claims.
    _exit(stage && getpid() == 1 ? RunAsInit(argv) : RunOutside(argv));
  } catch (const std::exception& error) {
    std::cerr << "lab: " << error.what() << '\n';
    _exit(EXIT_FAILURE);
  }
}

void AddHostName(const std::string& name, const std::string& ip) {
  std::ofstream(Root() / "hosts", std::ios::app) << ip << ' ' << name << '\n';
}

std::optional<uint32_t> OtherUser() {
  std::ifstream map("/proc/self/uid_map");
  for (uid_t inside = 0, outside = 0, count = 0; map >> inside >> outside >> count;) {
    if (inside == kOtherUser) return kOtherUser;
  }
  return std::nullopt;
}

uint16_t NewPort() {
  static std::atomic<uint16_t> next = kFirstPort;
  return next++;
}

// Every machine has this folder, and covering it hides nothing that a program needs.
fs::path Root() {
  if (!std::getenv(kStageVariable)) throw Error("main has not called lab::Enter");
  return "/dev/shm";
}

fs::path NewFolder(const std::string& name) {
  fs::create_directories((Root() / name).parent_path());
  for (int number = 1;; ++number) {
    const fs::path folder = Root() / (name + "-" + std::to_string(number));
    // Not fs::create_directory: where the name is taken, it looks whether a folder has it, and
    // another thread may have removed its folder by then.
    if (mkdir(folder.c_str(), 0777) == 0) return folder;
    CheckSystem(errno == EEXIST, "mkdir " + folder.string());
  }
}

void WriteFile(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  CheckSystem(static_cast<bool>(file << content << std::flush), "write " + path.string());
}

std::string ReadFile(const fs::path& path) {
  const std::ifstream file(path, std::ios::binary);
  CheckSystem(file.is_open(), "read " + path.string());
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

SmallDisk::SmallDisk(size_t bytes) : path_(NewFolder("disk")) {
  Mount("tmpfs", path_, "tmpfs", 0, "size=" + std::to_string(bytes));
}

SmallDisk::~SmallDisk() { umount2(path_.c_str(), MNT_DETACH); }

void CheckSystem(bool ok, const std::string& what) {
  if (!ok) throw Error(what + ": " + std::strerror(errno));
}

}  // namespace lab
