// Apart from the rest of the lab, because Windows programs are built with it too.

#include <thread>

#include "tests/lab/lab.h"

namespace lab {

bool WaitFor(const std::function<bool()>& condition, Duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(Duration(2));
  }
  return true;
}

}  // namespace lab
