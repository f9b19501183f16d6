#include "http/http_data.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "http/text_scanner.h"

namespace base {
namespace {

std::optional<HttpVersion> ScanVersion(TextScanner& scanner) {
  if (!scanner.Skip("HTTP/") || scanner.Number() != 1u || !scanner.Skip(".")) return std::nullopt;
  const std::optional<uint32_t> minor = scanner.Number();
  if (minor == 0u) return HttpVersion::k1_0;
  if (minor == 1u) return HttpVersion::k1_1;
  return std::nullopt;
}

std::string FormatVersion(HttpVersion version) {
  return std::string("HTTP/").append(HttpVersionToString(version));
}

}  // namespace

HttpHeaderList::const_iterator HttpData::FindFirst(HttpHeaderName name) const {
  const auto first = headers.lower_bound(name.text);
  return first != headers.end() && EqualsIgnoreCase(first->first, name.text) ? first
                                                                             : headers.end();
}

void HttpData::ChangeHeader(HttpHeaderName name, std::string_view value, HttpHeaderMerge merge) {
  if (merge == HEADER_MERGE_AUTO) {
    const std::optional<HttpHeader> id = HttpHeaderFromString(name.text);
    merge = !id || HttpHeaderIsCollapsible(*id) ? HEADER_MERGE_COMBINE : HEADER_MERGE_ADD;
  }
  // Copied first, because both may point into an entry that is about to go.
  std::pair<std::string, std::string> entry(name.text, value);
  if (merge == HEADER_MERGE_REPLACE) ClearHeader(entry.first);
  if (merge == HEADER_MERGE_ADD || !HasHeader(entry.first)) {
    headers.insert(std::move(entry));
  } else if (merge == HEADER_MERGE_COMBINE) {
    headers.lower_bound(entry.first)->second.append(",").append(entry.second);
  }
}

void HttpData::SetHeader(HttpHeaderName name, std::string_view value, bool append) {
  ChangeHeader(name, value, append ? HEADER_MERGE_AUTO : HEADER_MERGE_ADD);
}

void HttpData::PutHeader(HttpHeaderName name, std::string_view value, bool overwrite) {
  ChangeHeader(name, value, overwrite ? HEADER_MERGE_REPLACE : HEADER_MERGE_IF_ABSENT);
}

bool HttpData::HasHeader(HttpHeaderName name, std::string* value) const {
  const auto first = FindFirst(name);
  if (first == headers.end()) return false;
  if (value) *value = first->second;
  return true;
}

std::string_view HttpData::Header(HttpHeaderName name) const {
  const auto first = FindFirst(name);
  return first == headers.end() ? std::string_view() : first->second;
}

size_t HttpData::ClearHeader(HttpHeaderName name) { return headers.erase(std::string(name.text)); }

void HttpData::Clear(bool release_document) {
  headers.clear();
  if (release_document) document.reset();
}

void HttpData::SetContent(std::string_view content_type, std::unique_ptr<StreamInterface> content,
                          uint64_t start_offset) {
  document = std::move(content);
  PutHeader(HttpHeader::kContentType, content_type);
  const std::optional<uint64_t> size = document ? document->GetSize() : 0;
  const uint64_t length = size ? *size - std::min(*size, start_offset) : SIZE_UNKNOWN;
  if (length < SIZE_UNKNOWN) {
    ClearHeader(HttpHeader::kTransferEncoding);
    PutHeader(HttpHeader::kContentLength, std::to_string(length));
  } else {
    ClearHeader(HttpHeader::kContentLength);
    PutHeader(HttpHeader::kTransferEncoding, "chunked");
  }
}

std::string HttpRequestData::FormatLeader() const {
  return std::string(HttpVerbToString(verb)) + " " + path + " " + FormatVersion(version);
}

HttpError HttpRequestData::ParseLeader(std::string_view line) {
  TextScanner scanner(line);
  const std::optional<HttpVerb> scanned_verb = HttpVerbFromString(scanner.Word());
  const std::string_view target = scanner.Word();
  scanner.SkipSpace();
  const std::optional<HttpVersion> scanned_version = ScanVersion(scanner);
  if (!scanned_verb || !scanned_version) return HTTP_ERR_PROTOCOL;
  verb = *scanned_verb;
  path = target;
  version = *scanned_version;
  return HTTP_ERR_NONE;
}

void HttpRequestData::Clear(bool release_document) {
  verb = HttpVerb::kGet;
  path.clear();
  HttpData::Clear(release_document);
}

std::string HttpResponseData::FormatLeader() const {
  const std::string leader = FormatVersion(version) + " " + std::to_string(status);
  return message.empty() ? leader : leader + " " + message;
}

HttpError HttpResponseData::ParseLeader(std::string_view line) {
  TextScanner scanner(line);
  const std::optional<HttpVersion> scanned_version = ScanVersion(scanner);
  const std::optional<uint32_t> code = scanner.Number();
  if (!scanned_version || !code) return HTTP_ERR_PROTOCOL;
  version = *scanned_version;
  status = *code;
  message = TrimLeft(scanner.rest());
  return HTTP_ERR_NONE;
}

void HttpResponseData::Clear(bool release_document) {
  status = kHttpInternalServerError;
  message.clear();
  HttpData::Clear(release_document);
}

void HttpResponseData::SetSuccess(std::string_view content_type,
                                  std::unique_ptr<StreamInterface> content, uint32_t code,
                                  uint64_t start_offset) {
  status = code;
  message.clear();
  SetContent(content_type, std::move(content), start_offset);
}

void HttpResponseData::SetError(uint32_t code) {
  status = code;
  message.clear();
  ClearHeader(HttpHeader::kTransferEncoding);
  PutHeader(HttpHeader::kContentLength, "0");
}

void HttpResponseData::SetRedirect(std::string_view location, uint32_t code) {
  SetError(code);
  PutHeader(HttpHeader::kLocation, location);
}

bool HttpShouldKeepAlive(const HttpData& data) {
  for (const HttpHeader header : {HttpHeader::kProxyConnection, HttpHeader::kConnection}) {
    if (data.HasHeader(header)) return EqualsIgnoreCase(data.Header(header), "Keep-Alive");
  }
  return data.version == HttpVersion::k1_1;
}

}  // namespace base
