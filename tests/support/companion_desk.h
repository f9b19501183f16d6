// The test's side of the stand-in companions: it keeps their calls and the sockets that they were
// handed, for socket_traffic.h to move bytes on. One at a time; any thread may use it.

#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "base/net/native_socket.h"
#include "tests/companions/stand_in.h"

namespace test {

class CompanionDesk final : private StandInDesk {
 public:
  CompanionDesk();
  ~CompanionDesk();

  // What every call answers from now on. Any but 0 makes Init, AddClient and Create fail.
  void set_result(int result);
  // Those since the last time, such as "Operation6 1 2".
  std::vector<std::string> TakeCalls();
  // The oldest, or one that is not valid.
  base::NativeSocket TakeSocket();

 private:
  int OnCall(const char* call) override;
  void OnSocket(intptr_t socket) override;

  std::mutex mutex_;
  int result_ = 0;
  std::vector<std::string> calls_;
  std::deque<base::NativeSocket> sockets_;
};

}  // namespace test
