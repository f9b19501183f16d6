#include "base/io/file_time.h"

#include <chrono>

namespace base {

namespace chrono = std::chrono;

CalendarTime UnixTimeToSystemTime(int64_t seconds) {
  const chrono::sys_seconds moment{chrono::seconds(seconds)};
  const chrono::sys_days midnight = chrono::floor<chrono::days>(moment);
  const chrono::year_month_day date(midnight);
  const chrono::hh_mm_ss<chrono::seconds> clock(moment - midnight);
  return {
      .year = static_cast<int>(date.year()),
      .month = static_cast<int>(static_cast<unsigned>(date.month())),
      .day_of_week = static_cast<int>(chrono::weekday(midnight).c_encoding()),
      .day = static_cast<int>(static_cast<unsigned>(date.day())),
      .hour = static_cast<int>(clock.hours().count()),
      .minute = static_cast<int>(clock.minutes().count()),
      .second = static_cast<int>(clock.seconds().count()),
  };
}

int64_t SystemTimeToUnixTime(const CalendarTime& time) {
  const chrono::sys_days midnight = chrono::year(time.year) / time.month / time.day;
  const chrono::sys_seconds moment = midnight + chrono::hours(time.hour) +
                                     chrono::minutes(time.minute) + chrono::seconds(time.second);
  return moment.time_since_epoch().count();
}

}  // namespace base
