// Each soak test has two forms: the short one, which CTest runs, and the long one, which
// "./run soak" asks for by setting VORKATEL_LONG=1.

#pragma once

#include <random>

namespace lab {

bool IsLongForm();

template <typename T>
T ByForm(T short_form, T long_form) {
  return IsLongForm() ? long_form : short_form;
}

// With a fresh seed, which is printed. VORKATEL_SEED=N repeats the choices of an earlier run.
std::mt19937 NewRandom();

// From `low` to `high`, both included.
inline int Between(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution(low, high)(random);
}

// Kills the process unless it is destroyed within three times kPatience. A deadlock in the library
// would otherwise last as long as the long form may. One at a time.
class Watchdog {
 public:
  Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog();

  // Gives it its whole time again, for a wait that is still making progress.
  void Rearm();
};

}  // namespace lab
