// The dates of HTTP headers, such as "Sun, 06 Nov 1994 08:49:37 GMT".

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// Seconds since 1970 in UTC. Null when the text is no such date, or the count does not fit.
std::optional<uint32_t> HttpDateToSeconds(std::string_view date);

}  // namespace base
