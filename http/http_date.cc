#include "http/http_date.h"

#include <chrono>
#include <iterator>
#include <limits>

#include "http/text_scanner.h"

namespace base {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr size_t kNameLength = 3;
constexpr size_t kZoneLength = 5;
constexpr uint32_t kLastYear = 9999;

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Zone {
  std::string_view name;
  int hours;
};

constexpr Zone kZones[] = {
    {"UT", 0},   {"GMT", 0},  {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5}, {"MST", -7},
    {"MDT", -6}, {"PST", -8}, {"PDT", -7}, {"A", -1},   {"B", -2},   {"C", -3},   {"D", -4},
    {"E", -5},   {"F", -6},   {"G", -7},   {"H", -8},   {"I", -9},   {"K", -10},  {"L", -11},
    {"M", -12},  {"N", 1},    {"O", 2},    {"P", 3},    {"Q", 4},    {"R", 5},    {"S", 6},
    {"T", 7},    {"U", 8},    {"V", 9},    {"W", 10},   {"X", 11},   {"Y", 12},
};

std::chrono::month MonthOf(std::string_view name) {
  for (unsigned index = 0; index < std::size(kMonths); ++index) {
    if (EqualsIgnoreCase(name, kMonths[index])) return std::chrono::month(index + 1);
  }
  return std::chrono::January;
}

std::optional<minutes> OffsetOf(std::string_view zone) {
  if (zone.size() == kZoneLength && (zone[0] == '+' || zone[0] == '-')) {
    const std::optional<uint32_t> digits = ParseNumber<uint32_t>(zone.substr(1));
    if (!digits) return std::nullopt;
    const minutes offset = hours(*digits / 100) + minutes(*digits % 100);
    return zone[0] == '-' ? -offset : offset;
  }
  for (const Zone& known : kZones) {
    if (EqualsIgnoreCase(zone, known.name)) return hours(known.hours);
  }
  return std::nullopt;
}

// "06 Nov 1994", as the time from 1970 to that day's start.
std::optional<seconds> ScanDay(TextScanner& scanner) {
  const std::optional<uint32_t> day = scanner.Number();
  const std::chrono::month month = MonthOf(scanner.Word(kNameLength));
  const std::optional<uint32_t> year = scanner.Number();
  if (!day || !year || *year > kLastYear) return std::nullopt;
  const std::chrono::sys_days first = std::chrono::year(static_cast<int>(*year)) / month / 1;
  return first.time_since_epoch() + seconds(hours(24)) * (int64_t{*day} - 1);
}

// "08:49:37".
std::optional<seconds> ScanTime(TextScanner& scanner) {
  int64_t total = 0;
  for (const std::string_view separator : {":", ":", ""}) {
    const std::optional<uint32_t> part = scanner.Number();
    if (!part || !scanner.Skip(separator)) return std::nullopt;
    total = total * 60 + *part;
  }
  return seconds(total);
}

}  // namespace

std::optional<uint32_t> HttpDateToSeconds(std::string_view date) {
  TextScanner scanner(date);
  scanner.Word(kNameLength);
  if (!scanner.Skip(",")) return std::nullopt;
  const std::optional<seconds> day = ScanDay(scanner);
  const std::optional<seconds> time = ScanTime(scanner);
  const std::optional<minutes> offset = OffsetOf(scanner.Word(kZoneLength));
  if (!day || !time || !offset) return std::nullopt;
  const int64_t total = (*day + *time - *offset).count();
  if (total < 0 || total > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(total);
}

}  // namespace base
