#include "base/io/stream_adapter.h"

namespace base {

StreamAdapterInterface::StreamAdapterInterface(std::unique_ptr<StreamInterface> stream) {
  Attach(std::move(stream));
}

// Detaching first keeps the last events of a dying stream from a half-destroyed adapter.
StreamAdapterInterface::~StreamAdapterInterface() { Detach(); }

void StreamAdapterInterface::Attach(std::unique_ptr<StreamInterface> stream) {
  Detach();
  stream_ = std::move(stream);
  if (stream_) stream_->SignalEvent.Connect(this, &StreamAdapterInterface::OnEvent);
}

std::unique_ptr<StreamInterface> StreamAdapterInterface::Detach() {
  if (stream_) stream_->SignalEvent.Disconnect(this);
  return std::move(stream_);
}

StreamState StreamAdapterInterface::GetState() const {
  return stream_ ? stream_->GetState() : StreamState::kClosed;
}

StreamResult StreamAdapterInterface::Read(void* buffer, size_t size, size_t* count, int* error) {
  return stream_ ? stream_->Read(buffer, size, count, error) : StreamResult::kEndOfStream;
}

StreamResult StreamAdapterInterface::Write(const void* data, size_t size, size_t* count,
                                           int* error) {
  return stream_ ? stream_->Write(data, size, count, error) : StreamResult::kEndOfStream;
}

void StreamAdapterInterface::Close() {
  if (stream_) stream_->Close();
}

std::optional<uint64_t> StreamAdapterInterface::GetSize() {
  return stream_ ? stream_->GetSize() : std::nullopt;
}

bool StreamAdapterInterface::ReserveSize(uint64_t size) {
  return stream_ && stream_->ReserveSize(size);
}

bool StreamAdapterInterface::Rewind() { return stream_ && stream_->Rewind(); }

int StreamAdapterInterface::GetWriteError() const { return stream_ ? stream_->GetWriteError() : 0; }

void StreamAdapterInterface::OnEvent(StreamInterface* /*stream*/, int events, int error) {
  SignalEvent(this, events, error);
}

StreamTap::StreamTap(std::unique_ptr<StreamInterface> stream, std::unique_ptr<StreamInterface> tap)
    : StreamAdapterInterface(std::move(stream)), tap_(std::move(tap)) {}

StreamResult StreamTap::GetTapResult(int* error) const {
  if (error) *error = tap_error_;
  return tap_result_;
}

StreamResult StreamTap::Read(void* buffer, size_t size, size_t* count, int* error) {
  size_t moved = 0;
  const StreamResult result = StreamAdapterInterface::Read(buffer, size, &moved, error);
  if (result != StreamResult::kSuccess) return result;
  Copy(buffer, moved);
  return Moved(moved, count);
}

StreamResult StreamTap::Write(const void* data, size_t size, size_t* count, int* error) {
  size_t moved = 0;
  const StreamResult result = StreamAdapterInterface::Write(data, size, &moved, error);
  if (result != StreamResult::kSuccess) return result;
  Copy(data, moved);
  return Moved(moved, count);
}

void StreamTap::Copy(const void* data, size_t size) {
  if (!tap_ || tap_result_ != StreamResult::kSuccess) return;
  tap_result_ = tap_->WriteAll(data, size, nullptr, &tap_error_);
}

LoggingAdapter::LoggingAdapter(std::unique_ptr<StreamInterface> stream, LogSeverity severity,
                               std::string_view label, bool hex_mode)
    : StreamAdapterInterface(std::move(stream)),
      severity_(severity),
      label_('[' + std::string(label) + ']'),
      hex_mode_(hex_mode) {}

StreamResult LoggingAdapter::Read(void* buffer, size_t size, size_t* count, int* error) {
  size_t moved = 0;
  const StreamResult result = StreamAdapterInterface::Read(buffer, size, &moved, error);
  if (result != StreamResult::kSuccess) return result;
  LogMultiline(severity_, label_, TrafficDirection::kReceived, buffer, moved, hex_mode_,
               &line_state_);
  return Moved(moved, count);
}

StreamResult LoggingAdapter::Write(const void* data, size_t size, size_t* count, int* error) {
  size_t moved = 0;
  const StreamResult result = StreamAdapterInterface::Write(data, size, &moved, error);
  if (result != StreamResult::kSuccess) return result;
  LogMultiline(severity_, label_, TrafficDirection::kSent, data, moved, hex_mode_, &line_state_);
  return Moved(moved, count);
}

}  // namespace base
