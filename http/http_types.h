// The fixed vocabularies of HTTP: errors, versions, verbs, header names and status codes.

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// A length or size that is not known.
inline constexpr uint32_t SIZE_UNKNOWN = 0xFFFFFFFF;

enum HttpError {
  HTTP_ERR_NONE = 0,
  HTTP_ERR_PROTOCOL = 1,      // A malformed message, or a redirect that cannot be followed.
  HTTP_ERR_DISCONNECTED = 2,  // The stream closed, without an error, in the middle of a message.
  HTTP_ERR_OVERFLOW = 3,      // A line, a header block or a body is too large.
  HTTP_ERR_SOCKET = 4,
  HTTP_ERR_SHUTDOWN = 5,   // The client is being destroyed.
  HTTP_ERR_CANCELLED = 6,  // The client was reset.
  HTTP_ERR_SOCKET_ACCESS = 7,
  HTTP_ERR_CERT_EXPIRED = 8,
  HTTP_ERR_STREAM = 9,  // The document could not be read, written or rewound.
  HTTP_ERR_CACHE = 10,
  HTTP_ERR_FILE_ACCESS = 12,
  HTTP_ERR_DISK_FULL = 13,
};

// What the error of a document's stream means for the exchange.
HttpError HttpErrorFromDocument(int error);

enum class HttpVersion { k1_0, k1_1 };

enum class HttpVerb { kGet, kPost, kPut, kDelete, kConnect, kHead };

enum class HttpHeader {
  kAge,
  kCacheControl,
  kConnection,
  kContentLength,
  kContentRange,
  kContentType,
  kCookie,
  kDate,
  kETag,
  kExpires,
  kHost,
  kIfModifiedSince,
  kIfNoneMatch,
  kKeepAlive,
  kLastModified,
  kLocation,
  kProxyAuthenticate,
  kProxyAuthorization,
  kProxyConnection,
  kRange,
  kSetCookie,
  kTe,
  kTrailers,
  kTransferEncoding,
  kUpgrade,
  kUserAgent,
  kWwwAuthenticate,
  kAcceptRanges,
  kResumeListing,  // The files of a folder that the receiver holds already.
};

// Texts are recognised without regard to case.
std::string_view HttpVersionToString(HttpVersion version);
std::optional<HttpVersion> HttpVersionFromString(std::string_view text);
std::string_view HttpVerbToString(HttpVerb verb);
std::optional<HttpVerb> HttpVerbFromString(std::string_view text);
std::string_view HttpHeaderToString(HttpHeader header);
std::optional<HttpHeader> HttpHeaderFromString(std::string_view text);

// False for the headers that concern only one connection.
bool HttpHeaderIsEndToEnd(HttpHeader header);
// False for the headers whose values cannot be joined with commas.
bool HttpHeaderIsCollapsible(HttpHeader header);

inline constexpr uint32_t kHttpOk = 200;
inline constexpr uint32_t kHttpNonAuthoritative = 203;
inline constexpr uint32_t kHttpNoContent = 204;
inline constexpr uint32_t kHttpPartialContent = 206;
inline constexpr uint32_t kHttpMultipleChoices = 300;
inline constexpr uint32_t kHttpMovedPermanently = 301;
inline constexpr uint32_t kHttpFound = 302;
inline constexpr uint32_t kHttpSeeOther = 303;
inline constexpr uint32_t kHttpNotModified = 304;
inline constexpr uint32_t kHttpNotFound = 404;
inline constexpr uint32_t kHttpProxyAuthenticationRequired = 407;
inline constexpr uint32_t kHttpGone = 410;
inline constexpr uint32_t kHttpRangeNotSatisfiable = 416;
inline constexpr uint32_t kHttpInternalServerError = 500;

constexpr bool HttpCodeIsInformational(uint32_t code) { return code / 100 == 1; }
constexpr bool HttpCodeIsRedirection(uint32_t code) { return code / 100 == 3; }
bool HttpCodeHasBody(uint32_t code);
bool HttpCodeIsCacheable(uint32_t code);

}  // namespace base
