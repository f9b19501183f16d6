// The names that Windows cannot give a file, or would take for something else.

#include <algorithm>
#include <iterator>

#include "base/io/native_file.h"
#include "base/text/ascii.h"
#include "base/text/utf.h"

namespace base::native {
namespace {

constexpr size_t kMaxNameUnits = 255;
// The colon would name a drive, or a hidden stream of another file.
constexpr std::string_view kReservedCharacters = R"(<>:"|?*)";
constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
constexpr std::string_view kNumberedDevices[] = {"COM", "LPT"};
constexpr std::string_view kDeviceNumbers[] = {"0", "1", "2", "3", "4", "5", "6",
                                               "7", "8", "9", "¹", "²", "³"};

bool IsReserved(char c) {
  return static_cast<unsigned char>(c) < ' ' || kReservedCharacters.find(c) != std::string::npos;
}

template <size_t kSize>
bool IsAmong(std::string_view text, const std::string_view (&list)[kSize]) {
  return std::any_of(std::begin(list), std::end(list),
                     [&](std::string_view entry) { return EqualsIgnoreCase(text, entry); });
}

// A device stays one behind blanks and any extension.
bool IsDevice(std::string_view name) {
  const std::string_view stem = TrimRight(name.substr(0, name.find('.')));
  const size_t split = std::min(stem.size(), kNumberedDevices[0].size());
  return IsAmong(stem, kDevices) || (IsAmong(stem.substr(0, split), kNumberedDevices) &&
                                     IsAmong(stem.substr(split), kDeviceNumbers));
}

}  // namespace

constinit const char kFolderDelimiter = '\\';
constinit const bool kNamesIgnoreCase = true;

bool IsAllowedName(std::string_view name) {
  // Other programs drop a last dot or blank, and would reach another file.
  if (name.ends_with('.') || name.ends_with(' ')) return false;
  return IsValidUtf8(name) && ToUtf16(name).size() <= kMaxNameUnits &&
         std::none_of(name.begin(), name.end(), IsReserved) && !IsDevice(name);
}

}  // namespace base::native
