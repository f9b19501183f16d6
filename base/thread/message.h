// What crosses from one thread to another: a message, its payload and its receiver.

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace base {

class MessageHandler;

// Matches every id when messages are cleared.
inline constexpr uint32_t kAnyMessageId = 0xFFFFFFFF;
// The queue deletes the payload of such a message and dispatches nothing.
inline constexpr uint32_t kDisposeMessageId = 0xFFFFFFFE;
// The payload is a CallData, which is run in place of OnMessage.
inline constexpr uint32_t kCallMessageId = 0xFFFFFFFD;

class MessageData {
 public:
  virtual ~MessageData() = default;
};

template <typename T>
class TypedMessageData : public MessageData {
 public:
  explicit TypedMessageData(T value) : value_(std::move(value)) {}
  T& value() { return value_; }

 private:
  T value_;
};

template <typename T>
using DisposeData = TypedMessageData<std::unique_ptr<T>>;

template <typename T>
std::unique_ptr<MessageData> MakeMessageData(T value) {
  return std::make_unique<TypedMessageData<T>>(std::move(value));
}

class CallData : public MessageData {
 public:
  virtual void Run() = 0;
};

template <typename Function>
class TypedCallData : public CallData {
 public:
  explicit TypedCallData(Function function) : function_(std::move(function)) {}
  void Run() override { function_(); }

 private:
  Function function_;
};

struct Message {
  template <typename T>
  T& value() const {
    return static_cast<TypedMessageData<T>*>(data)->value();
  }

  MessageHandler* handler = nullptr;
  uint32_t id = 0;
  MessageData* data = nullptr;
  // Owns `data` in a posted message, and a handler may take it. A sent message only borrows.
  std::unique_ptr<MessageData> owned_data;
  // The tick by which a time-sensitive message should be handled; 0 for any other.
  uint32_t deadline = 0;
};

// Receives messages. Destroying it removes them from every queue, so it may be destroyed wherever
// none of them can be running at that moment: usually on the thread that dispatches them.
class MessageHandler {
 public:
  MessageHandler() = default;
  MessageHandler(const MessageHandler&) = delete;
  MessageHandler& operator=(const MessageHandler&) = delete;
  virtual ~MessageHandler();

  // A handler that only ties posted functions to its lifetime need not override this.
  virtual void OnMessage(Message& /*message*/) {}

 private:
  friend class MessageQueue;
  friend class Thread;

  // Over all queues. They spare the search for messages of a handler that has none.
  std::atomic<int> posted_count_ = 0;
  std::atomic<int> delayed_count_ = 0;
  std::atomic<int> sent_count_ = 0;
};

}  // namespace base
