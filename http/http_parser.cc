#include "http/http_parser.h"

#include "http/text_scanner.h"

namespace base {
namespace {

// Headers are kept in memory, and a peer could go on sending them for ever.
constexpr size_t kMaxHeaderBytes = 1 << 20;

bool IsHeader(std::string_view name, HttpHeader header) {
  return EqualsIgnoreCase(name, HttpHeaderToString(header));
}

}  // namespace

std::optional<uint32_t> HttpParseLength(std::string_view text) {
  TextScanner scanner(text);
  scanner.Skip("+");
  const std::optional<uint32_t> length = scanner.Number();
  return length == SIZE_UNKNOWN ? std::nullopt : length;
}

void HttpParser::Reset() {
  state_ = HttpParserState::kLeader;
  chunked_ = false;
  data_size_ = SIZE_UNKNOWN;
  header_bytes_ = 0;
}

bool HttpParser::Process(std::string_view input, size_t* processed, HttpError* error) {
  *processed = 0;
  *error = HTTP_ERR_NONE;
  while (!AtEndOfMessage()) {
    const std::string_view rest = input.substr(*processed);
    size_t taken = 0;
    if (state_ == HttpParserState::kData) {
      if (rest.empty()) return true;
      *error = ProcessBody(rest, &taken);
    } else {
      const size_t line_end = rest.find('\n');
      if (line_end == std::string_view::npos) return true;
      taken = line_end + 1;
      *error = ProcessLine(TrimRight(rest.substr(0, line_end)));
    }
    if (*error != HTTP_ERR_NONE) return false;
    *processed += taken;
  }
  return false;
}

void HttpParser::EndOfInput() {
  const bool whole = state_ == HttpParserState::kData && data_size_ == SIZE_UNKNOWN;
  Complete(whole ? HTTP_ERR_NONE : HTTP_ERR_DISCONNECTED);
}

void HttpParser::Complete(HttpError error) {
  if (state_ == HttpParserState::kComplete) return;
  state_ = HttpParserState::kComplete;
  OnComplete(error);
}

bool HttpParser::AtEndOfMessage() const {
  return state_ == HttpParserState::kComplete ||
         (state_ == HttpParserState::kData && data_size_ == 0);
}

HttpError HttpParser::ProcessBody(std::string_view input, size_t* taken) {
  const HttpError error = ProcessData(input.substr(0, data_size_), taken);
  if (error != HTTP_ERR_NONE || data_size_ == SIZE_UNKNOWN) return error;
  data_size_ -= static_cast<uint32_t>(*taken);
  if (data_size_ == 0 && chunked_) state_ = HttpParserState::kChunkTerminator;
  return HTTP_ERR_NONE;
}

HttpError HttpParser::ProcessLine(std::string_view line) {
  switch (state_) {
    case HttpParserState::kLeader:
      state_ = HttpParserState::kHeaders;
      return ProcessLeader(line);
    case HttpParserState::kHeaders:
      return line.empty() ? EndHeaders() : ProcessHeaderLine(line);
    case HttpParserState::kChunkSize:
      return ProcessChunkSize(line);
    case HttpParserState::kChunkTerminator:
      state_ = HttpParserState::kChunkSize;
      return line.empty() ? HTTP_ERR_NONE : HTTP_ERR_PROTOCOL;
    case HttpParserState::kTrailers:
      // What is left is a body of no bytes.
      if (line.empty()) state_ = HttpParserState::kData;
      return HTTP_ERR_NONE;
    case HttpParserState::kData:
    case HttpParserState::kComplete:
      break;
  }
  return HTTP_ERR_PROTOCOL;
}

HttpError HttpParser::ProcessHeaderLine(std::string_view line) {
  header_bytes_ += line.size();
  if (header_bytes_ > kMaxHeaderBytes) return HTTP_ERR_OVERFLOW;
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return HTTP_ERR_PROTOCOL;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = TrimLeft(line.substr(colon + 1));

  if (IsHeader(name, HttpHeader::kContentLength)) {
    const std::optional<uint32_t> length = HttpParseLength(value);
    if (!length) return HTTP_ERR_PROTOCOL;
    data_size_ = *length;
  } else if (IsHeader(name, HttpHeader::kTransferEncoding)) {
    chunked_ = EqualsIgnoreCase(value, "chunked");
    if (!chunked_ && !EqualsIgnoreCase(value, "identity")) return HTTP_ERR_PROTOCOL;
  }
  return ProcessHeader(name, value);
}

HttpError HttpParser::EndHeaders() {
  uint32_t size = data_size_ == SIZE_UNKNOWN ? 0 : data_size_;
  if (chunked_) size = SIZE_UNKNOWN;
  const HttpError error = ProcessHeaderComplete(chunked_, size);
  if (error != HTTP_ERR_NONE) return error;
  data_size_ = size;
  state_ = chunked_ && size != 0 ? HttpParserState::kChunkSize : HttpParserState::kData;
  return HTTP_ERR_NONE;
}

HttpError HttpParser::ProcessChunkSize(std::string_view line) {
  data_size_ = ParseNumber<uint32_t>(line, 16).value_or(SIZE_UNKNOWN);
  if (data_size_ == SIZE_UNKNOWN) return HTTP_ERR_PROTOCOL;
  state_ = data_size_ == 0 ? HttpParserState::kTrailers : HttpParserState::kData;
  return HTTP_ERR_NONE;
}

}  // namespace base
