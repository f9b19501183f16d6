#include "client/parse/delay.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/text/ascii.h"
#include "client/constants.h"

namespace client {
namespace {

constexpr int kMinutesPerDay = 24 * 60;

struct Civil {
  int64_t year;
  int month;
  int day;
};

bool IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int64_t year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 in the proleptic Gregorian calendar, and back (after H. Hinnant).
int64_t DaysFromCivil(Civil date) {
  const int64_t year = date.year - (date.month <= 2 ? 1 : 0);
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year =
      (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

Civil CivilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Takes `count` digits off the front of `text`.
std::optional<int> TakeDigits(std::string_view& text, size_t count) {
  if (text.size() < count) return std::nullopt;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!base::IsAsciiDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  text.remove_prefix(count);
  return value;
}

bool Take(std::string_view& text, char c) {
  if (!text.starts_with(c)) return false;
  text.remove_prefix(1);
  return true;
}

// "CCYY-MM-DDThh:mm:ss[.sss]TZD", where the zone is "Z" or "+hh:mm" or "-hh:mm".
std::string FromDateTime(std::string_view text) {
  const auto year = TakeDigits(text, 4);
  if (!year || !Take(text, '-')) return {};
  const auto month = TakeDigits(text, 2);
  if (!month || *month < 1 || *month > 12 || !Take(text, '-')) return {};
  const auto day = TakeDigits(text, 2);
  if (!day || *day < 1 || *day > DaysInMonth(*year, *month) || !Take(text, 'T')) return {};
  const auto hour = TakeDigits(text, 2);
  if (!hour || *hour > 23 || !Take(text, ':')) return {};
  const auto minute = TakeDigits(text, 2);
  if (!minute || *minute > 59 || !Take(text, ':')) return {};
  const auto second = TakeDigits(text, 2);
  if (!second || *second > 60) return {};  // 60 for a leap second.
  if (Take(text, '.')) {
    const size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    if (digits == 0) return {};
    text.remove_prefix(digits);
  }

  int offset = 0;
  if (!Take(text, 'Z')) {
    const int sign = Take(text, '+') ? 1 : Take(text, '-') ? -1 : 0;
    const auto zone_hours = TakeDigits(text, 2);
    if (sign == 0 || !zone_hours || *zone_hours > 23 || !Take(text, ':')) return {};
    const auto zone_minutes = TakeDigits(text, 2);
    if (!zone_minutes || *zone_minutes > 59) return {};
    offset = sign * (*zone_hours * 60 + *zone_minutes);
  }
  if (!text.empty()) return {};

  const int64_t minutes =
      DaysFromCivil({*year, *month, *day}) * kMinutesPerDay + *hour * 60 + *minute - offset;
  const int64_t days = (minutes >= 0 ? minutes : minutes - kMinutesPerDay + 1) / kMinutesPerDay;
  const int64_t minute_of_day = minutes - days * kMinutesPerDay;
  const Civil utc = CivilFromDays(days);
  if (utc.year < 0 || utc.year > 9999) return {};

  char stamp[sizeof "CCYYMMDDThh:mm:ss"];
  base::FormatBounded(stamp, "%04d%02d%02dT%02d:%02d:%02d", static_cast<int>(utc.year), utc.month,
                      utc.day, static_cast<int>(minute_of_day / 60),
                      static_cast<int>(minute_of_day % 60), *second);
  return stamp;
}

}  // namespace

bool IsDelayed(const xmpp::XmlElement& stanza) {
  return stanza.FirstNamed(xmpp::QN_DELAY_X) || stanza.FirstNamed(QN_URN_DELAY);
}

std::string DelayStamp(const xmpp::XmlElement& stanza) {
  if (const xmpp::XmlElement* older = stanza.FirstNamed(xmpp::QN_DELAY_X)) {
    return older->Attr(xmpp::QN_STAMP);
  }
  if (const xmpp::XmlElement* newer = stanza.FirstNamed(QN_URN_DELAY)) {
    return FromDateTime(newer->Attr(xmpp::QN_STAMP));
  }
  return {};
}

}  // namespace client
