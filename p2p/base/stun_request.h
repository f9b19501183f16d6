// STUN requests that are sent again on a timer until they are answered or their schedule runs out,
// and the manager that owns them meanwhile. Both belong to the manager's thread.

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/thread/message.h"
#include "base/thread/signal.h"
#include "p2p/base/stun_message.h"

namespace base {
class Thread;
}

namespace p2p {

class StunRequestManager;

std::string CreateStunTransactionId();

class StunRequest : public base::MessageHandler {
 public:
  StunRequest();
  // Sends `message` as it is, without Prepare.
  explicit StunRequest(StunMessage message);

  const std::string& id() const { return id_; }
  // kNone until the message has been prepared.
  StunMessageType type() const { return msg_ ? msg_->type() : StunMessageType::kNone; }
  // The time since the latest send.
  uint32_t Elapsed() const;

 protected:
  // Gives the message its type and attributes, before the first send.
  virtual void Prepare(StunMessage* /*request*/) {}

  // At most one of these runs, after the request has left its manager and before it is deleted.
  virtual void OnResponse(const StunMessage& /*response*/) {}
  virtual void OnErrorResponse(const StunMessage& /*response*/) {}
  virtual void OnTimeout() {}

  // The wait after a send. It counts the send, and sets `timeout_` after the last one.
  virtual int GetNextDelay();

  int count_ = 0;
  bool timeout_ = false;

 private:
  friend class StunRequestManager;

  void OnMessage(base::Message& message) override;

  StunRequestManager* manager_ = nullptr;
  const std::string id_;
  std::optional<StunMessage> msg_;
  uint32_t tstamp_ = 0;
};

class StunRequestManager {
 public:
  explicit StunRequestManager(base::Thread* thread) : thread_(thread) {}

  void Send(std::unique_ptr<StunRequest> request) { SendDelayed(std::move(request), 0); }
  void SendDelayed(std::unique_ptr<StunRequest> request, int delay_ms);

  // Silences the request and gives it back. Null when it is not outstanding.
  std::unique_ptr<StunRequest> Remove(StunRequest* request);
  void Clear() { requests_.clear(); }

  // Whether it answered an outstanding request. The request's hook may have destroyed the manager.
  bool CheckResponse(const StunMessage& response);
  // Parses only what carries the id of an outstanding request.
  bool CheckResponse(std::string_view packet, StunParsing parsing = StunParsing::kStrict);

  // The owner sends the bytes. The schedule goes on whether or not that worked.
  base::Signal<std::string_view, StunRequest*> SignalSendPacket;

 private:
  friend class StunRequest;

  base::Thread* const thread_;
  std::map<std::string, std::unique_ptr<StunRequest>, std::less<>> requests_;
};

}  // namespace p2p
