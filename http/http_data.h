// The records of an HTTP request and response: start line, headers and the document that holds the
// body. They belong to the client or the transaction that holds them, and to its thread.

#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/io/stream.h"
#include "base/text/ascii.h"
#include "http/http_types.h"

namespace base {

// A header's name, given as text or by its id.
struct HttpHeaderName {
  HttpHeaderName(HttpHeader id) : text(HttpHeaderToString(id)) {}
  HttpHeaderName(const char* name) : text(name) {}
  HttpHeaderName(const std::string& name) : text(name) {}
  HttpHeaderName(std::string_view name) : text(name) {}

  std::string_view text;
};

// Sorted by name without regard to case; the entries of one name keep their order.
using HttpHeaderList = std::multimap<std::string, std::string, LessIgnoreCase>;

// What to do when a header of that name may be there already.
enum HttpHeaderMerge {
  HEADER_MERGE_COMBINE = 0,  // Join the values with a comma.
  HEADER_MERGE_ADD = 1,
  HEADER_MERGE_AUTO = 2,  // Combine where the header allows it, else add.
  HEADER_MERGE_REPLACE = 3,
  HEADER_MERGE_IF_ABSENT = 4,
};

class HttpData {
 public:
  // The start line, without its line end.
  virtual std::string FormatLeader() const = 0;
  // Leaves the record as it was when the line is malformed.
  virtual HttpError ParseLeader(std::string_view line) = 0;
  virtual ~HttpData() = default;

  void ChangeHeader(HttpHeaderName name, std::string_view value, HttpHeaderMerge merge);
  void SetHeader(HttpHeaderName name, std::string_view value, bool append = true);
  void PutHeader(HttpHeaderName name, std::string_view value, bool overwrite = true);
  // Gives the value of the name's first entry.
  bool HasHeader(HttpHeaderName name, std::string* value = nullptr) const;
  // The same value, or an empty text. It is valid until the headers change.
  std::string_view Header(HttpHeaderName name) const;
  // Returns how many entries went.
  size_t ClearHeader(HttpHeaderName name);

  virtual void Clear(bool release_document);

  // Announces what `content` holds beyond `start_offset`, where its owner has positioned it. A
  // length that is not known, or does not fit 32 bits, makes the body chunked.
  void SetContent(std::string_view content_type, std::unique_ptr<StreamInterface> content,
                  uint64_t start_offset = 0);

  HttpVersion version = HttpVersion::k1_1;
  std::unique_ptr<StreamInterface> document;
  HttpHeaderList headers;

 private:
  HttpHeaderList::const_iterator FindFirst(HttpHeaderName name) const;
};

class HttpRequestData : public HttpData {
 public:
  std::string FormatLeader() const override;
  HttpError ParseLeader(std::string_view line) override;
  void Clear(bool release_document) override;

  HttpVerb verb = HttpVerb::kGet;
  std::string path;  // The request target exactly as it is sent.
};

class HttpResponseData : public HttpData {
 public:
  std::string FormatLeader() const override;
  HttpError ParseLeader(std::string_view line) override;
  void Clear(bool release_document) override;

  void SetSuccess(std::string_view content_type, std::unique_ptr<StreamInterface> content,
                  uint32_t code = kHttpOk, uint64_t start_offset = 0);
  void SetError(uint32_t code);
  void SetRedirect(std::string_view location, uint32_t code = kHttpFound);

  uint32_t status = kHttpInternalServerError;
  std::string message;
};

bool HttpShouldKeepAlive(const HttpData& data);

}  // namespace base
