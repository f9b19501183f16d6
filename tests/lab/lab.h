// The lab: a private network, file tree and process table in which real servers run.
//
// Everything in this folder may be used from any one thread at a time, and throws lab::Error when
// the lab itself fails. README.md has the tour.

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lab {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Duration = std::chrono::milliseconds;

// The limit of every wait. It is generous, because only a failing test ever reaches it.
inline constexpr Duration kPatience = std::chrono::seconds(60);

// Every server listens here, on the public segment.
inline constexpr char kServerIp[] = "203.0.113.1";
inline constexpr char kServerName[] = "lab.example";

// The first call of main. It runs the program again inside a new lab, and returns only there.
// Whatever the program starts dies with it. If it fails, the logs are shown.
void Enter(char** argv);

// Makes a name resolve, on every host. Names that were not added fail at once.
void AddHostName(const std::string& name, const std::string& ip = kServerIp);

// A user other than the one that runs the lab, to own files in it. There is one only where root
// started the lab: a user namespace of anybody else's maps no second user.
// Its id, as a uid_t. Windows programs of the lab know no such user.
std::optional<uint32_t> OtherUser();

// A port that no other server of this process was given.
uint16_t NewPort();

// Polls the condition. False when the limit ran out.
bool WaitFor(const std::function<bool()>& condition, Duration limit = kPatience);

// The lab's own file tree, which is in memory.
std::filesystem::path Root();
std::filesystem::path NewFolder(const std::string& name);
void WriteFile(const std::filesystem::path& path, std::string_view content);
std::string ReadFile(const std::filesystem::path& path);

// A folder on a file system of its own, which is full after so many bytes, rounded up to pages.
class SmallDisk {
 public:
  explicit SmallDisk(size_t bytes);
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk();

  const std::filesystem::path& path() const { return path_; }

 private:
  const std::filesystem::path path_;
};

// Throws `what`, with the text of errno, unless `ok`.
void CheckSystem(bool ok, const std::string& what);

}  // namespace lab
