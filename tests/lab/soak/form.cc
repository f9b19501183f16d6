#include "tests/lab/soak/form.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/lab/lab.h"

namespace lab {

bool IsLongForm() {
  const char* const value = std::getenv("VORKATEL_LONG");
  return value && value == std::string("1");
}

std::mt19937 NewRandom() {
  const char* const given = std::getenv("VORKATEL_SEED");
  const unsigned long seed = given ? std::stoul(given) : std::random_device()();
  std::cout << "VORKATEL_SEED=" << seed << std::endl;
  return std::mt19937(seed);
}

Watchdog::Watchdog() { Rearm(); }

Watchdog::~Watchdog() { alarm(0); }

void Watchdog::Rearm() { alarm(3 * kPatience / std::chrono::seconds(1)); }

}  // namespace lab
