#include "xmpp/xmpp_pump.h"

#include <utility>

#include "base/deployment.h"

namespace xmpp {

XmppPump::XmppPump(base::MessageQueue* queue, XmppPumpNotify* notify)
    : queue_(queue), notify_(notify), timeout_timer_(queue, [this] { PollTasks(); }) {}

XmppPump::~XmppPump() { DestroyTasks(); }

void XmppPump::Login(const XmppClientSettings& settings, std::unique_ptr<AsyncSocket> socket) {
  if (!client_) {
    // The previous client goes first, so that the new socket finds the old one lingering.
    RunTasks();
    client_ = Launch(std::make_unique<XmppClient>(this));
    client_->SignalStateChange.Connect(this, &XmppPump::OnStateChange);
  }
  OnStateChange(XmppEngine::State::kStart);
  if (HasLiveClient()) {
    client_->Connect(settings, base::kStreamLanguage, std::move(socket), nullptr);
  }
}

void XmppPump::Disconnect() {
  // Tasks that were started before the log-out get to send first.
  if (HasLiveClient() && client_->GetState() == XmppEngine::State::kOpen) RunTasks();
  if (HasLiveClient()) client_->Disconnect();
  OnStateChange(XmppEngine::State::kClosed);
}

XmppResult XmppPump::SendStanza(const XmlElement& stanza) {
  return HasLiveClient() ? client_->SendStanza(stanza) : XmppResult::kBadState;
}

void XmppPump::WakeTasks() {
  if (!run_posted_) run_posted_ = queue_->Post(this);
}

void XmppPump::OnMessage(base::Message& /*message*/) {
  run_posted_ = false;
  RunTasks();
  if (const int delay = GetTimeoutDelay(); delay != base::kForever) {
    timeout_timer_.Start(delay);
  } else {
    timeout_timer_.Stop();
  }
}

void XmppPump::OnStateChange(XmppEngine::State state) {
  if (std::exchange(reported_state_, state) == state) return;
  if (notify_) notify_->OnStateChange(state);
  if (state == XmppEngine::State::kClosed && client_) {
    std::exchange(client_, nullptr)->SignalStateChange.Disconnect(this);
  }
}

}  // namespace xmpp
