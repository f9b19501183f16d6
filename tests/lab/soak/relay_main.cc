// The relay server in a process of its own, where it does not count among a test's resources. It
// prints its entry for a server list, and runs until its input ends.

#include <iostream>
#include <limits>

#include "tests/lab/relay_server.h"

int main() {
  const lab::RelayServer relay;
  std::cout << relay->ConfigText() << std::endl;
  std::cin.ignore(std::numeric_limits<std::streamsize>::max());
}
