// Files and folders of another user, for the tests of what is not taken for our own. Only root can
// give something away, so elsewhere these say no.

#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace test {

// Nobody on a test machine, and not the root that runs the test.
inline constexpr uid_t kOtherUser = 4242;

inline bool CanGiveAway() { return geteuid() == 0; }

// With the rights `mode`, which a careless or a hostile owner may have chosen.
inline bool GiveAway(const std::string& path, mode_t mode) {
  return CanGiveAway() && chown(path.c_str(), kOtherUser, static_cast<gid_t>(-1)) == 0 &&
         chmod(path.c_str(), mode) == 0;
}

}  // namespace test
