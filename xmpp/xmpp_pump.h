// The task runner of the XMPP thread. Its only child is the client of the current log-in.
//
// An XmppThread owns it, and everything here runs on that thread.

#pragma once

#include <memory>

#include "base/thread/message_queue.h"
#include "base/thread/task_runner.h"
#include "base/thread/timer.h"
#include "xmpp/xmpp_client.h"

namespace xmpp {

class XmppPumpNotify {
 public:
  // Never the same state twice in a row. On kClosed the pump still has its client.
  virtual void OnStateChange(XmppEngine::State state) = 0;

 protected:
  ~XmppPumpNotify() = default;
};

class XmppPump : public base::MessageHandler, public base::TaskRunner {
 public:
  // Tasks run on `queue`. `notify` may be null.
  XmppPump(base::MessageQueue* queue, XmppPumpNotify* notify);
  ~XmppPump() override;

  void Login(const XmppClientSettings& settings, std::unique_ptr<AsyncSocket> socket);
  void Disconnect();

  // Null from the report of kClosed until the next log-in.
  XmppClient* client() const { return client_; }
  XmppResult SendStanza(const XmlElement& stanza);

  void WakeTasks() override;
  void OnMessage(base::Message& message) override;

 private:
  bool HasLiveClient() const { return client_ && !AllChildrenDone(); }
  void OnStateChange(XmppEngine::State state);

  base::MessageQueue* const queue_;
  XmppPumpNotify* const notify_;
  XmppClient* client_ = nullptr;
  XmppEngine::State reported_state_ = XmppEngine::State::kNone;
  bool run_posted_ = false;
  base::Timer timeout_timer_;
};

}  // namespace xmpp
