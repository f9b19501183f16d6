#include "http/http_cache_policy.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/text/http_attributes.h"
#include "base/text/number.h"
#include "http/http_date.h"

namespace base {
namespace {

// A resource can change twice within the same second, and clocks differ.
constexpr int64_t kStrongModificationSeconds = 60;
// Without a stated lifetime, it is this fraction of the time since the last change.
constexpr int64_t kHeuristicDivisor = 10;

// The attribute parser alone would take a comma behind a bare word as part of that word.
bool HasDirective(const HttpData& data, std::string_view name, std::string* value = nullptr) {
  for (const std::string& directive : SplitString(data.Header(HttpHeader::kCacheControl), ",")) {
    if (HttpHasAttribute(HttpParseAttributes(ToLowerAscii(directive)), name, value)) return true;
  }
  return false;
}

std::optional<int64_t> DateOf(const HttpData& data, HttpHeader header) {
  return HttpDateToSeconds(data.Header(header));
}

int64_t LifetimeOf(const HttpResponseData& stored, int64_t date, int64_t now) {
  if (std::string max_age; HasDirective(stored, "max-age", &max_age)) {
    return ParseLeadingNumber<uint32_t>(max_age);
  }
  // Servers write "0" or "-1" for a date in the past.
  if (stored.HasHeader(HttpHeader::kExpires)) {
    return DateOf(stored, HttpHeader::kExpires).value_or(date) - date;
  }
  return (now - DateOf(stored, HttpHeader::kLastModified).value_or(now)) / kHeuristicDivisor;
}

bool HasStrongValidator(const HttpResponseData& stored) {
  const std::string_view tag = stored.Header(HttpHeader::kETag);
  if (!tag.empty() && !StartsWithIgnoreCase(tag, "W/")) return true;
  const std::optional<int64_t> date = DateOf(stored, HttpHeader::kDate);
  const std::optional<int64_t> modified = DateOf(stored, HttpHeader::kLastModified);
  return date && modified && *date - *modified > kStrongModificationSeconds;
}

}  // namespace

bool HttpIsCacheable(const HttpRequestData& request, const HttpResponseData& response) {
  // No directive overrides these: a stored answer would swallow the next POST, or pass a part off
  // as the whole.
  if (request.verb != HttpVerb::kGet && request.verb != HttpVerb::kHead) return false;
  if (response.HasHeader(HttpHeader::kContentRange) || response.status == kHttpNotModified) {
    return false;
  }
  if (HasDirective(response, "no-store")) return false;
  if (HasDirective(response, "public") || response.HasHeader(HttpHeader::kExpires)) return true;
  return request.path.find('?') == std::string::npos && HttpCodeIsCacheable(response.status);
}

HttpFreshness HttpJudgeFreshness(const HttpResponseData& stored, int64_t now) {
  const std::optional<int64_t> date = DateOf(stored, HttpHeader::kDate);
  if (!date) return HttpFreshness::kUnusable;
  // The server's clock may be ahead of ours.
  const int64_t age = std::max<int64_t>(now - *date, 0) +
                      ParseLeadingNumber<uint32_t>(stored.Header(HttpHeader::kAge));
  return age < LifetimeOf(stored, *date, now) ? HttpFreshness::kFresh : HttpFreshness::kStale;
}

bool HttpCanValidate(const HttpRequestData& request, const HttpResponseData& stored) {
  if (request.verb != HttpVerb::kGet || request.HasHeader(HttpHeader::kRange)) {
    return HasStrongValidator(stored);
  }
  return stored.HasHeader(HttpHeader::kETag) || stored.HasHeader(HttpHeader::kLastModified);
}

}  // namespace base
