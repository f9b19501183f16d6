// Streams that wrap another one. An adapter owns what it wraps and repeats its events as its own.

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/io/log.h"
#include "base/io/stream.h"

namespace base {

// Forwards everything but Flush. While it wraps nothing it behaves like a closed stream.
class StreamAdapterInterface : public StreamInterface, public HasSlots {
 public:
  explicit StreamAdapterInterface(std::unique_ptr<StreamInterface> stream);
  ~StreamAdapterInterface() override;

  // Deletes the stream wrapped so far.
  void Attach(std::unique_ptr<StreamInterface> stream);
  std::unique_ptr<StreamInterface> Detach();
  StreamInterface* stream() const { return stream_.get(); }

  StreamState GetState() const override;
  StreamResult Read(void* buffer, size_t size, size_t* count, int* error) override;
  StreamResult Write(const void* data, size_t size, size_t* count, int* error) override;
  void Close() override;
  std::optional<uint64_t> GetSize() override;
  bool ReserveSize(uint64_t size) override;
  bool Rewind() override;
  int GetWriteError() const override;

 protected:
  virtual void OnEvent(StreamInterface* stream, int events, int error);

 private:
  std::unique_ptr<StreamInterface> stream_;
};

// Copies the traffic of both directions to a second stream, until that one fails.
class StreamTap : public StreamAdapterInterface {
 public:
  StreamTap(std::unique_ptr<StreamInterface> stream, std::unique_ptr<StreamInterface> tap);

  void AttachTap(std::unique_ptr<StreamInterface> tap) { tap_ = std::move(tap); }
  std::unique_ptr<StreamInterface> DetachTap() { return std::move(tap_); }
  StreamResult GetTapResult(int* error = nullptr) const;

  StreamResult Read(void* buffer, size_t size, size_t* count, int* error) override;
  StreamResult Write(const void* data, size_t size, size_t* count, int* error) override;

 private:
  void Copy(const void* data, size_t size);

  std::unique_ptr<StreamInterface> tap_;
  StreamResult tap_result_ = StreamResult::kSuccess;
  int tap_error_ = 0;
};

// Shows the traffic of both directions to LogMultiline.
class LoggingAdapter : public StreamAdapterInterface {
 public:
  LoggingAdapter(std::unique_ptr<StreamInterface> stream, LogSeverity severity,
                 std::string_view label, bool hex_mode = false);

  StreamResult Read(void* buffer, size_t size, size_t* count, int* error) override;
  StreamResult Write(const void* data, size_t size, size_t* count, int* error) override;

 private:
  const LogSeverity severity_;
  const std::string label_;
  const bool hex_mode_;
  LogMultilineState line_state_;
};

}  // namespace base
