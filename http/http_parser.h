// Cuts the bytes of one HTTP/1.x message into its start line, its headers and its body, and undoes
// chunked coding. It keeps no input: the caller offers again what was not processed.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "http/http_types.h"

namespace base {

enum class HttpParserState {
  kLeader,
  kHeaders,
  kChunkSize,
  kChunkTerminator,
  kTrailers,
  kData,
  kComplete,
};

// The length with which `text` begins. Null when it is negative or does not fit below SIZE_UNKNOWN.
std::optional<uint32_t> HttpParseLength(std::string_view text);

class HttpParser {
 public:
  virtual ~HttpParser() = default;

  void Reset();

  // True when it needs more input. False when the message has ended, with `error` or none; the
  // caller then calls Complete.
  bool Process(std::string_view input, size_t* processed, HttpError* error);
  // The stream has closed without an error.
  void EndOfInput();
  void Complete(HttpError error);

 protected:
  // After one of these four has returned an error the parser does not touch itself again, so they
  // may have destroyed it.
  virtual HttpError ProcessLeader(std::string_view line) = 0;
  virtual HttpError ProcessHeader(std::string_view name, std::string_view value) = 0;
  // May change `data_size`, which is SIZE_UNKNOWN for a chunked body: 0 means that no body follows,
  // and SIZE_UNKNOWN that a plain one runs until the stream ends.
  virtual HttpError ProcessHeaderComplete(bool chunked, uint32_t& data_size) = 0;
  virtual HttpError ProcessData(std::string_view data, size_t* taken) = 0;

  virtual void OnComplete(HttpError error) = 0;

 private:
  HttpError ProcessBody(std::string_view input, size_t* taken);
  HttpError ProcessLine(std::string_view line);
  HttpError ProcessHeaderLine(std::string_view line);
  HttpError EndHeaders();
  HttpError ProcessChunkSize(std::string_view line);
  bool AtEndOfMessage() const;

  HttpParserState state_ = HttpParserState::kLeader;
  bool chunked_ = false;
  uint32_t data_size_ = SIZE_UNKNOWN;  // What is left of the body, or of the current chunk.
  size_t header_bytes_ = 0;
};

}  // namespace base
