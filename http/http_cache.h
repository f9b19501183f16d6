// What an HttpClient does with a disk cache: answers a request from it, has the server confirm a
// stale entry, or copies a response into it. The client owns it, and lends it its two records.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "http/http_data.h"

namespace base {

class DiskCache;
class StreamTap;

class HttpCache {
 public:
  HttpCache(DiskCache* store, HttpRequestData* request, HttpResponseData* response)
      : store_(store), request_(request), response_(response) {}

  // Before a request for the absolute `target` is sent. True when a fresh entry answers it: the
  // response then has its status and headers, and ReadBody gives the rest. Otherwise the request
  // may have been made conditional.
  bool Consult(std::string_view target);
  // Without a `document` it only gives the size.
  HttpError ReadBody(StreamInterface* document, uint32_t* size);

  bool validating() const { return state_ == State::kValidating; }
  // The server said 304. Turns the response into the stored one, with the headers that came now.
  bool Confirm();
  // It said anything else, so the entry goes.
  void Refute();

  // Copies the body of the response, whose headers have come, if it may be stored.
  void BeginWriting();
  // Leaves both records as the client's owner knows them. A copy is kept only if it is `whole`.
  void Finish(bool whole);

 private:
  enum class State { kNone, kWriting, kValidating };

  bool RemoveTap();
  void Unlock(bool keep);
  bool LoadHead(HttpResponseData* stored);
  bool StoreHead();
  bool ReadText(uint32_t index, std::string* text);
  bool WriteText(uint32_t index, std::string_view text);

  DiskCache* const store_;
  HttpRequestData* const request_;
  HttpResponseData* const response_;
  State state_ = State::kNone;
  std::string id_;

  // While writing.
  StreamTap* tap_ = nullptr;  // Stands in as the response's document.
  bool had_document_ = false;
};

}  // namespace base
