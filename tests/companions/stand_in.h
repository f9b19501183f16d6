// What the stand-ins for the two companion libraries share. Each tells every call to the desk that
// the test has set, and leaves its sockets there; see tests/support/companion_desk.h.

#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "vorkatel/desktop_companions.h"
#include "vorkatel/export.h"

namespace test {

class StandInDesk {
 public:
  // For a call such as "Operation6 1 2". Gives its result.
  virtual int OnCall(const char* call) = 0;
  virtual void OnSocket(intptr_t socket) = 0;

 protected:
  ~StandInDesk() = default;
};

namespace stand_in {

// Each library has its own.
inline StandInDesk* desk = nullptr;

inline int Record(std::string call, std::initializer_list<intptr_t> arguments = {}) {
  for (const intptr_t argument : arguments) call += ' ' + std::to_string(argument);
  return desk ? desk->OnCall(call.c_str()) : -1;
}

}  // namespace stand_in
}  // namespace test
