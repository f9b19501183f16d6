// Conversions between the ways in which files tell the time. All are UTC.

#pragma once

#include <cstdint>

namespace base {

struct CalendarTime {
  int year = 1970;
  int month = 1;        // From 1.
  int day_of_week = 4;  // From Sunday, which is 0.
  int day = 1;          // From 1.
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool operator==(const CalendarTime&) const = default;
};

// Windows counts units of 100 nanoseconds since 1601.
inline constexpr int64_t kFileTimeUnitsPerSecond = 10'000'000;
inline constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;

constexpr int64_t FileTimeToUnixTime(uint64_t file_time) {
  return static_cast<int64_t>(file_time / kFileTimeUnitsPerSecond) - kSecondsFrom1601To1970;
}
constexpr uint64_t UnixTimeToFileTime(int64_t seconds) {
  return static_cast<uint64_t>(seconds + kSecondsFrom1601To1970) * kFileTimeUnitsPerSecond;
}

CalendarTime UnixTimeToSystemTime(int64_t seconds);
// Ignores the day of the week.
int64_t SystemTimeToUnixTime(const CalendarTime& time);

}  // namespace base
