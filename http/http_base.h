// Sends or receives one HTTP/1.x message at a time over a stream that it borrows. The client and
// each of the server's connections own one; it runs on the thread that delivers the stream's
// events.
//
// The listener, the stream and the document all call out, so any of those calls may abort the
// engine, start another message on it, or destroy it.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/io/stream.h"
#include "base/thread/lifetime.h"
#include "base/thread/signal.h"
#include "http/http_data.h"
#include "http/http_parser.h"

namespace base {

enum HttpMode {
  HTTP_MODE_NONE = 0,
  HTTP_MODE_CONNECT = 1,
  HTTP_MODE_RECV = 2,
  HTTP_MODE_SEND = 3,
};

class IHttpNotify {
 public:
  // See HttpParser::ProcessHeaderComplete. An error refuses the message.
  virtual HttpError OnHeaderComplete(bool chunked, uint32_t& data_size) = 0;
  // The engine is idle again.
  virtual void OnComplete(HttpMode mode, HttpError error) = 0;
  // The stream closed while the engine was idle.
  virtual void OnClosed(HttpError error) = 0;
  virtual ~IHttpNotify() = default;
};

class HttpBase : private HttpParser, public HasSlots {
 public:
  void set_notify(IHttpNotify* notify) { notify_ = notify; }

  // A stream that is still opening puts the engine into HTTP_MODE_CONNECT.
  bool Attach(StreamInterface* stream);
  // Null unless the engine is idle.
  StreamInterface* Detach();
  bool IsConnected() const;
  HttpMode mode() const { return mode_; }

  // Both are ignored unless the engine is idle, and borrow the record until the mode ends. A record
  // with a line break in its start line or a header is not sent, and ends in HTTP_ERR_PROTOCOL.
  void Send(HttpData* data);
  void Receive(HttpData* data);
  // Closes the stream and ends the mode, if there is one.
  void Abort(HttpError error);

  // Drops the body that is being received. Receive switches this off.
  void set_ignore_data(bool ignore) { ignore_data_ = ignore; }
  bool ignore_data() const { return ignore_data_; }
  // The message that is being received only precedes the real one, which takes its place in the
  // record and may lie in the buffer already.
  void SkipInterimMessage() { interim_ = true; }
  // A received body that is larger ends in HTTP_ERR_OVERFLOW.
  void set_body_limit(uint32_t limit) { body_limit_ = limit; }

 private:
  static constexpr size_t kBufferSize = 65536;

  HttpError ProcessLeader(std::string_view line) override;
  HttpError ProcessHeader(std::string_view name, std::string_view value) override;
  HttpError ProcessHeaderComplete(bool chunked, uint32_t& data_size) override;
  HttpError ProcessData(std::string_view data, size_t* taken) override;
  void OnComplete(HttpError error) override;

  void OnEvent(StreamInterface* stream, int events, int error);
  void HandleClose(int error);
  bool Begin(HttpMode mode, HttpData* data);
  void Finish(HttpError error);

  // Those that return a bool say whether their caller may go on.
  void FlushData();
  bool WriteBuffer();
  void QueueHeaders();
  void Queue(std::string_view text);
  bool QueueBody();
  void FrameChunk(size_t count);
  void ReadData();
  bool ParseBuffer();

  HttpMode mode_ = HTTP_MODE_NONE;
  HttpData* data_ = nullptr;
  IHttpNotify* notify_ = nullptr;
  StreamInterface* stream_ = nullptr;
  // One for each mode: it ends with the mode, or with the engine.
  Lifetime turn_;

  std::array<char, kBufferSize> buffer_;
  size_t length_ = 0;

  // Sending.
  size_t written_ = 0;  // Of the buffer.
  HttpHeaderList::const_iterator next_header_;
  bool chunk_data_ = false;
  std::optional<uint32_t> body_left_;  // Of the announced length.

  // Receiving.
  bool ignore_data_ = false;
  bool interim_ = false;
  int reads_since_event_ = 0;
  uint64_t body_received_ = 0;
  std::optional<uint32_t> body_limit_;
};

}  // namespace base
