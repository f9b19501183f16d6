/*
 * Scans from left to right and fills the fields only after scheme, host and port have passed, so a
 * rejected text leaves valid() false.
 */
#include "http/url.h"

#include <optional>

#include "http/text_scanner.h"

namespace base {

Url::Url(std::string_view text) {
  TextScanner scanner(text);
  const std::string_view scheme = scanner.Until(":");
  const bool https = EqualsIgnoreCase(scheme, "https");
  if (!(https || EqualsIgnoreCase(scheme, "http")) || !scanner.Skip("://")) return;

  const std::string_view name = scanner.Until(":/?");
  std::optional<uint16_t> number = https ? kHttpsPort : kHttpPort;
  if (scanner.Skip(":")) number = ParseNumber<uint16_t>(scanner.Until("/?"));
  if (name.empty() || !number) return;

  host = name;
  port = *number;
  secure = https;
  path = scanner.Until("?");
  if (path.empty()) path = "/";
  query = scanner.rest();
}

}  // namespace base
