// An absolute http or https address, in its parts.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/net/socket_address.h"

namespace base {

struct Url {
  // Any other text, and one without a host or with an impossible port, leaves the record empty.
  explicit Url(std::string_view text);

  bool valid() const { return !host.empty(); }
  std::string full_path() const { return path + query; }

  std::string host;
  std::string path;
  std::string query;  // With its "?".
  uint16_t port = 0;
  bool secure = false;
};

}  // namespace base
