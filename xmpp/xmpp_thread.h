// The thread on which one network object's connection and all its tasks run.
//
// Its owner starts and stops it. Login and Disconnect may be called from any thread and are served
// in order; everything else, the signals included, belongs to this thread. Stopping after a log-out
// waits until the server has taken what was sent, or has stopped reading.

#pragma once

#include "base/thread/signal.h"
#include "base/thread/thread.h"
#include "xmpp/lingering_sockets.h"
#include "xmpp/xmpp_client_settings.h"
#include "xmpp/xmpp_pump.h"

namespace xmpp {

class XmppThread : public base::Thread,
                   public base::HasSlots,
                   private XmppPumpNotify,
                   private base::MessageHandler {
 public:
  XmppThread() = default;
  ~XmppThread() override;

  void Login(const XmppClientSettings& settings);
  void Disconnect();

  XmppPump* pump() { return &pump_; }
  // Null when no log-in is under way or standing.
  XmppClient* client() const { return pump_.client(); }

  // The connect failed or the connection was lost: the socket's error, or 0 when the other side
  // closed it first. The engine is not told, so the owner follows up with Disconnect.
  base::Signal<int> SignalCloseEvent;
  // kStart, kOpening once connected, kOpen once logged in, and kClosed once at the end, while
  // client() can still be asked for its error.
  base::Signal<XmppEngine::State> SignalStateChange;

 protected:
  void Run() override;
  virtual void OnSocketClose(int error) { SignalCloseEvent(error); }

 private:
  void OnStateChange(XmppEngine::State state) override { SignalStateChange(state); }
  void OnMessage(base::Message& message) override;

  LingeringSockets lingering_{this};
  XmppPump pump_{this, this};
};

}  // namespace xmpp
