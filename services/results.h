// The numbers in which the services and the host answer each other.

#pragma once

namespace services {

// Of an operation.
inline constexpr int kDone = 0;
inline constexpr int kRefused = -1;

// Of an observer: an event that it takes reaches no later one.
inline constexpr int kTaken = 0;
inline constexpr int kNotTaken = -1;

}  // namespace services
