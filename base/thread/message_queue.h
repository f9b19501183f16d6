// The posted and delayed messages of one thread, and the socket server in which it waits for them.
//
// Any thread may post, clear, stop and restart. Get, Peek and Dispatch belong to the queue's own
// thread. Handlers and the destructors of payloads never run under the queue's lock.

#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/thread/clock.h"
#include "base/thread/message.h"

namespace base {

class SocketServer;

class MessageQueue {
 public:
  // Borrows `socket_server`; without one the queue makes a PhysicalSocketServer of its own.
  explicit MessageQueue(SocketServer* socket_server = nullptr);
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;
  virtual ~MessageQueue();

  SocketServer* socketserver() const { return socket_server_; }
  // Only while nobody else uses the queue.
  void set_socketserver(SocketServer* socket_server);

  // A stopping queue refuses new messages, and still hands out those that are due.
  virtual void Stop();
  bool IsStopping() const { return stopping_; }
  void Restart() { stopping_ = false; }

  // Serves sockets while it waits. False when the wait ran out, or the queue is stopping and empty.
  bool Get(Message* message, int wait_ms = kForever);
  // Like Get, but the message stays first in the queue. The copy borrows its payload.
  bool Peek(Message* message, int wait_ms = 0);
  void Dispatch(Message& message);

  // False when the queue is stopping; the payload is then deleted at once.
  bool Post(MessageHandler* handler, uint32_t id = 0, std::unique_ptr<MessageData> data = nullptr,
            bool time_sensitive = false);
  bool PostDelayed(int delay_ms, MessageHandler* handler, uint32_t id = 0,
                   std::unique_ptr<MessageData> data = nullptr);

  // Runs `function` on the queue's thread, unless `owner` is destroyed first.
  template <std::invocable Function>
  bool Post(MessageHandler* owner, Function function) {
    return Post(owner, kCallMessageId, MakeCall(std::move(function)));
  }
  template <std::invocable Function>
  bool PostDelayed(int delay_ms, MessageHandler* owner, Function function) {
    return PostDelayed(delay_ms, owner, kCallMessageId, MakeCall(std::move(function)));
  }

  // Deletes `object` after the event that is being handled. A stopping queue takes it too, since
  // the object is often still on the stack.
  template <typename T>
  void Dispose(std::unique_ptr<T> object) {
    Post(nullptr, kDisposeMessageId, MakeMessageData(std::move(object)));
  }

  // Drops the waiting messages of `handler` (of any when null) that have this id.
  void Clear(MessageHandler* handler, uint32_t id = kAnyMessageId);

  // The time until a message is due, or kForever when there is none.
  int GetDelay();

 protected:
  static bool Matches(const Message& message, const MessageHandler* handler, uint32_t id);

  // An active queue is known to the MessageQueueManager. Deactivate empties it for good.
  void Activate();
  void Deactivate();

  virtual void ReceiveSends() {}

  // Runs first whenever messages are cleared. It is no virtual function, because the manager clears
  // from any thread, also while a subclass's destructor is changing the type of this object.
  std::function<void(MessageHandler* handler, uint32_t id)> on_clear_;

 private:
  friend class MessageQueueManager;

  struct TickOrder {
    bool operator()(uint32_t a, uint32_t b) const { return TimeDiff(b, a) > 0; }
  };

  template <typename Function>
  static std::unique_ptr<MessageData> MakeCall(Function function) {
    return std::make_unique<TypedCallData<Function>>(std::move(function));
  }
  static Message MakeMessage(MessageHandler* handler, uint32_t id,
                             std::unique_ptr<MessageData> data);

  bool Await(Message* message, int wait_ms, bool keep);
  bool TakeDue(Message* message, bool keep);
  void PromoteDelayed();
  // Moves the matching messages to `removed`, for the caller to delete outside every lock.
  void Extract(MessageHandler* handler, uint32_t id, std::vector<Message>* removed);

  std::unique_ptr<SocketServer> own_socket_server_;
  SocketServer* socket_server_;
  std::atomic<bool> stopping_ = false;
  std::atomic<bool> active_ = false;

  std::mutex mutex_;
  std::deque<Message> posted_;
  std::multimap<uint32_t, Message, TickOrder> delayed_;  // By trigger tick, then posting order.
};

}  // namespace base
