// The values of a peer's headers: attribute lists, dates and URLs.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text/http_attributes.h"
#include "http/http_date.h"
#include "http/url.h"

namespace {

// Whatever is quoted comes back as one value, and cannot add another attribute.
void CheckAttributes(std::string_view text) {
  base::HttpParseAttributes(text);
  const base::HttpAttributeList expected = {{"name", std::string(text)}};
  if (base::HttpParseAttributes("name=" + base::HttpQuoteString(text)) != expected) std::abort();
}

// The parts that a request is made of name the same place again.
void CheckUrl(std::string_view text) {
  const base::Url url(text);
  if (!url.valid()) return;
  const base::Url again("http://" + url.host + ":" + std::to_string(url.port) + url.full_path());
  if (!url.path.starts_with('/') || again.host != url.host || again.port != url.port ||
      again.path != url.path || again.query != url.query) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckAttributes(text);
  CheckUrl(text);
  base::HttpDateToSeconds(text);
  return 0;
}
