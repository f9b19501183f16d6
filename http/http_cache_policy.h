// The rules of caching: what may be stored, how long it stays fresh, and when the server can be
// asked whether it still holds.

#pragma once

#include <cstdint>

#include "http/http_data.h"

namespace base {

enum class HttpFreshness { kUnusable, kStale, kFresh };

bool HttpIsCacheable(const HttpRequestData& request, const HttpResponseData& response);
// `now` is in seconds since 1970.
HttpFreshness HttpJudgeFreshness(const HttpResponseData& stored, int64_t now);
bool HttpCanValidate(const HttpRequestData& request, const HttpResponseData& stored);

}  // namespace base
