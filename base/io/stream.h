// The byte stream that files, memory, sockets and tunnels all present.
//
// No operation waits: one that cannot go on says kBlock, and SignalEvent tells when to try again.
// A stream takes no locks and belongs to the thread that uses it. Deleting a stream closes it.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/thread/signal.h"

namespace base {

enum class StreamState { kClosed = 0, kOpening = 1, kOpen = 2 };
enum class StreamResult { kError = 0, kSuccess = 1, kBlock = 2, kEndOfStream = 3 };

// The bits of SignalEvent's mask.
enum StreamEvent { kStreamOpen = 1, kStreamRead = 2, kStreamWrite = 4, kStreamClose = 8 };

// The error of an operation that a stream does not offer.
inline constexpr int kStreamRefused = -1;

class StreamInterface {
 public:
  virtual ~StreamInterface() = default;

  virtual StreamState GetState() const = 0;
  // `count` tells how much moved on success and `error` why not on an error. Either may be null.
  virtual StreamResult Read(void* buffer, size_t size, size_t* count, int* error) = 0;
  virtual StreamResult Write(const void* data, size_t size, size_t* count, int* error) = 0;
  virtual void Close() = 0;
  // Nothing when the size is not known.
  virtual std::optional<uint64_t> GetSize() = 0;
  // Whether the stream can hold that many bytes.
  virtual bool ReserveSize(uint64_t size) = 0;
  virtual bool Rewind() = 0;
  // Whether buffered output reached its destination.
  virtual bool Flush() { return false; }
  // Why output was lost, or 0. A full disk may show only in Flush or Close, so whoever needs the
  // data asks after Close.
  virtual int GetWriteError() const { return 0; }

  // Repeat until everything has moved or a call does not succeed. `count` is always set.
  StreamResult WriteAll(const void* data, size_t size, size_t* count = nullptr,
                        int* error = nullptr);
  StreamResult ReadAll(void* buffer, size_t size, size_t* count = nullptr, int* error = nullptr);

  // Appends up to the next line feed, which is dropped. Succeeds whenever `line` is not empty.
  StreamResult ReadLine(std::string* line);

  // The stream, a mask of StreamEvent bits, and the error that comes with kStreamClose.
  Signal<StreamInterface*, int, int> SignalEvent;

 protected:
  // Fill an optional out-parameter and give the result that goes with it.
  static StreamResult Moved(size_t moved, size_t* count);
  static StreamResult Failed(int code, int* error);
};

// Copies all of `source` into `sink`. Any result but kSuccess is that of the call that ended it.
StreamResult Flow(StreamInterface* source, std::span<char> buffer, StreamInterface* sink);

}  // namespace base
