#include "http/http_base.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "base/io/log.h"
#include "base/net/socket_error.h"
#include "base/net/ssl_adapter.h"
#include "base/text/hex.h"

namespace base {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeaderSeparator = ": ";
constexpr std::string_view kLastChunk = "0\r\n\r\n";

// Header lines stop short of the buffer's end, so that the empty line always fits behind them.
constexpr size_t kHeaderRoom = 65532;

constexpr size_t kChunkDigits = 8;
constexpr size_t kChunkDataOffset = kChunkDigits + kLineEnd.size();
constexpr size_t kChunkOverhead = kChunkDataOffset + kLineEnd.size();

// One busy stream must not hold the thread, nor deepen the stack with one request after the other.
// A stream signals again while it has data.
constexpr int kMaxReadsPerEvent = 21;

// Stands for the stream's error when there is no open stream.
constexpr int kNoOpenStream = 2;

HttpError HttpErrorFromClose(int error) {
  switch (error) {
    case 0:
      return HTTP_ERR_DISCONNECTED;
    case SocketError::kAccessDenied:
      return HTTP_ERR_SOCKET_ACCESS;
    case SSLAdapter::kCertificateExpired:
      return HTTP_ERR_CERT_EXPIRED;
    default:
      return HTTP_ERR_SOCKET;
  }
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of(kLineEnd) != std::string_view::npos;
}

bool HasLineBreak(const HttpHeaderList& headers) {
  return std::any_of(headers.begin(), headers.end(), [](const auto& header) {
    return HasLineBreak(header.first) || HasLineBreak(header.second);
  });
}

}  // namespace

bool HttpBase::Attach(StreamInterface* stream) {
  if (mode_ != HTTP_MODE_NONE || stream_ || !stream) return false;
  stream_ = stream;
  stream_->SignalEvent.Connect(this, &HttpBase::OnEvent);
  reads_since_event_ = 0;
  if (stream_->GetState() == StreamState::kOpening) mode_ = HTTP_MODE_CONNECT;
  return true;
}

StreamInterface* HttpBase::Detach() {
  if (mode_ != HTTP_MODE_NONE) return nullptr;
  DisconnectAll();
  return std::exchange(stream_, nullptr);
}

bool HttpBase::IsConnected() const { return stream_ && stream_->GetState() == StreamState::kOpen; }

void HttpBase::Abort(HttpError error) {
  if (mode_ == HTTP_MODE_NONE) return;
  stream_->Close();
  Finish(error);
}

void HttpBase::OnEvent(StreamInterface* /*stream*/, int events, int error) {
  reads_since_event_ = 0;
  if ((events & kStreamOpen) && mode_ == HTTP_MODE_CONNECT) {
    Finish(HTTP_ERR_NONE);
  } else if ((events & kStreamWrite) && mode_ == HTTP_MODE_SEND) {
    FlushData();
  } else if ((events & kStreamRead) && mode_ == HTTP_MODE_RECV) {
    ReadData();
  } else if (events & kStreamClose) {
    HandleClose(error);
  }
}

void HttpBase::HandleClose(int error) {
  if (stream_) stream_->Close();
  if (mode_ == HTTP_MODE_RECV && error == 0) {
    EndOfInput();
  } else if (mode_ != HTTP_MODE_NONE) {
    Finish(HttpErrorFromClose(error));
  } else if (notify_) {
    notify_->OnClosed(HttpErrorFromClose(error));
  }
}

bool HttpBase::Begin(HttpMode mode, HttpData* data) {
  if (mode_ != HTTP_MODE_NONE) return false;
  if (!IsConnected()) {
    HandleClose(kNoOpenStream);
    return false;
  }
  mode_ = mode;
  data_ = data;
  turn_.Begin();
  length_ = 0;
  written_ = 0;
  ignore_data_ = false;
  return true;
}

void HttpBase::Finish(HttpError error) {
  const HttpMode mode = std::exchange(mode_, HTTP_MODE_NONE);
  data_ = nullptr;
  turn_.End();
  if (notify_) notify_->OnComplete(mode, error);
}

void HttpBase::Send(HttpData* data) {
  if (!Begin(HTTP_MODE_SEND, data)) return;
  const std::string leader = data->FormatLeader();
  if (HasLineBreak(leader) || HasLineBreak(data->headers)) return Finish(HTTP_ERR_PROTOCOL);
  if (leader.size() + kLineEnd.size() > kHeaderRoom) return Finish(HTTP_ERR_OVERFLOW);

  chunk_data_ = data->Header(HttpHeader::kTransferEncoding) == "chunked";
  body_left_.reset();
  if (!chunk_data_) body_left_ = HttpParseLength(data->Header(HttpHeader::kContentLength));

  Queue(leader);
  Queue(kLineEnd);
  next_header_ = data->headers.begin();
  QueueHeaders();
  FlushData();
}

void HttpBase::FlushData() {
  while (WriteBuffer()) {
    if (next_header_ != data_->headers.end()) {
      QueueHeaders();
    } else if (!QueueBody()) {
      return;
    }
  }
}

bool HttpBase::WriteBuffer() {
  const Lifetime::Witness turn = turn_.Watch();
  while (written_ < length_) {
    size_t count = 0;
    int error = 0;
    const StreamResult result =
        stream_->Write(&buffer_[written_], length_ - written_, &count, &error);
    if (turn.ended() || result == StreamResult::kBlock) return false;
    if (result != StreamResult::kSuccess) {
      HandleClose(error);
      return false;
    }
    written_ += count;
  }
  length_ = 0;
  written_ = 0;
  return true;
}

void HttpBase::QueueHeaders() {
  for (; next_header_ != data_->headers.end(); ++next_header_) {
    const auto& [name, value] = *next_header_;
    const size_t size = name.size() + kHeaderSeparator.size() + value.size() + kLineEnd.size();
    if (length_ + size <= kHeaderRoom) {
      Queue(name);
      Queue(kHeaderSeparator);
      Queue(value);
      Queue(kLineEnd);
    } else if (length_ > 0) {
      return;
    } else {
      LOG_LIMITED(kWarning) << "header " << name << " is too long to send";
    }
  }
  Queue(kLineEnd);
}

void HttpBase::Queue(std::string_view text) {
  length_ += text.copy(buffer_.data() + length_, text.size());
}

// A file can grow or shrink while it is sent. The peer counts on the announced length, so no more
// than that goes out, and less is a failure.
bool HttpBase::QueueBody() {
  if (body_left_ == 0u || !(data_->document || chunk_data_)) {
    Finish(HTTP_ERR_NONE);
    return false;
  }
  const size_t offset = chunk_data_ ? kChunkDataOffset : 0;
  const size_t room = chunk_data_ ? kBufferSize - kChunkOverhead
                                  : std::min<size_t>(kBufferSize, body_left_.value_or(kBufferSize));
  const Lifetime::Witness turn = turn_.Watch();
  size_t count = 0;
  int error = 0;
  const StreamResult result = data_->document
                                  ? data_->document->Read(&buffer_[offset], room, &count, &error)
                                  : StreamResult::kEndOfStream;
  if (turn.ended()) return false;

  if (result == StreamResult::kSuccess) {
    length_ = count;
    if (body_left_) *body_left_ -= static_cast<uint32_t>(count);
    if (chunk_data_ && count > 0) FrameChunk(count);
    return true;
  }
  if (result != StreamResult::kEndOfStream) {
    Finish(HttpErrorFromDocument(error));
    return false;
  }
  if (!chunk_data_) {
    Finish(body_left_ ? HTTP_ERR_STREAM : HTTP_ERR_NONE);
    return false;
  }
  Queue(kLastChunk);
  body_left_ = 0;
  return true;
}

// The data lies in its place already.
void HttpBase::FrameChunk(size_t count) {
  for (size_t digit = 0; digit < kChunkDigits; ++digit) {
    buffer_[kChunkDigits - 1 - digit] = HexEncodeNibble((count >> (4 * digit)) & 0xF);
  }
  length_ = kChunkDigits;
  Queue(kLineEnd);
  length_ += count;
  Queue(kLineEnd);
}

void HttpBase::Receive(HttpData* data) {
  if (!Begin(HTTP_MODE_RECV, data)) return;
  Reset();
  interim_ = false;
  body_received_ = 0;
  ReadData();
}

void HttpBase::ReadData() {
  const Lifetime::Witness turn = turn_.Watch();
  while (reads_since_event_ < kMaxReadsPerEvent) {
    ++reads_since_event_;
    size_t count = 0;
    int error = 0;
    const StreamResult result =
        stream_->Read(&buffer_[length_], kBufferSize - length_, &count, &error);
    if (turn.ended()) return;
    if (result == StreamResult::kError) return HandleClose(error);
    if (result != StreamResult::kSuccess) return;
    length_ += count;
    if (!ParseBuffer()) return;
    if (length_ == kBufferSize) return Finish(HTTP_ERR_OVERFLOW);
  }
}

bool HttpBase::ParseBuffer() {
  const Lifetime::Witness turn = turn_.Watch();
  std::string_view input(buffer_.data(), length_);
  for (;;) {
    size_t processed = 0;
    HttpError error = HTTP_ERR_NONE;
    const bool needs_more = Process(input, &processed, &error);
    if (turn.ended()) return false;
    input.remove_prefix(processed);
    if (needs_more) break;
    if (error != HTTP_ERR_NONE || !std::exchange(interim_, false)) {
      Complete(error);
      return false;
    }
    data_->Clear(/*release_document=*/false);
    Reset();
  }
  std::memmove(buffer_.data(), input.data(), input.size());
  length_ = input.size();
  return true;
}

HttpError HttpBase::ProcessLeader(std::string_view line) { return data_->ParseLeader(line); }

HttpError HttpBase::ProcessHeader(std::string_view name, std::string_view value) {
  data_->ChangeHeader(name, value, HEADER_MERGE_AUTO);
  return HTTP_ERR_NONE;
}

HttpError HttpBase::ProcessHeaderComplete(bool chunked, uint32_t& data_size) {
  if (!chunked && body_limit_ && data_size > *body_limit_) return HTTP_ERR_OVERFLOW;
  if (!notify_) return HTTP_ERR_NONE;
  const Lifetime::Witness turn = turn_.Watch();
  const HttpError error = notify_->OnHeaderComplete(chunked, data_size);
  return turn.ended() ? HTTP_ERR_CANCELLED : error;
}

HttpError HttpBase::ProcessData(std::string_view data, size_t* taken) {
  if (body_limit_ && body_received_ + data.size() > *body_limit_) return HTTP_ERR_OVERFLOW;
  *taken = data.size();
  if (!ignore_data_ && data_->document) {
    const Lifetime::Witness turn = turn_.Watch();
    int error = 0;
    const StreamResult result = data_->document->Write(data.data(), data.size(), taken, &error);
    if (turn.ended()) return HTTP_ERR_CANCELLED;
    if (result == StreamResult::kError) return HttpErrorFromDocument(error);
    if (result != StreamResult::kSuccess || *taken == 0) return HTTP_ERR_STREAM;
  }
  body_received_ += *taken;
  return HTTP_ERR_NONE;
}

void HttpBase::OnComplete(HttpError error) { Finish(error); }

}  // namespace base
