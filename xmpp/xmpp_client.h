// The task that stands for one XMPP connection: it joins a socket to an engine, and is the parent
// of every stanza task, all of which end with it.
//
// Its runner owns it once it is started, on the XMPP thread. It reports kClosed exactly once and is
// deleted soon after; the next log-in gets a new client.
//
// Tasks run from inside two callbacks: after each chunk that the socket delivers, so that a flood
// cannot pile up in their queues, and before kClosed is reported, so that the stanzas that came
// just before the end reach them. While the client is inside either, its own step blocks: the
// runner ends a task that is done, and must not end this one under its callback.

#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/thread/signal.h"
#include "base/thread/task.h"
#include "xmpp/async_socket.h"
#include "xmpp/pre_xmpp_auth.h"
#include "xmpp/xmpp_client_settings.h"
#include "xmpp/xmpp_engine.h"

namespace xmpp {

class XmppTask;

// Task::GetParent with this code finds the client.
inline constexpr int XmppClientTaskCode = 0x366C1E47;

class XmppClient : public base::Task,
                   public base::HasSlots,
                   private XmppSessionHandler,
                   private XmppOutputHandler {
 public:
  explicit XmppClient(base::Task* parent);
  ~XmppClient() override;

  // Prepares the connection, which is made when the task runs. `pre_auth` may be null.
  XmppResult Connect(const XmppClientSettings& settings, std::string_view language,
                     std::unique_ptr<AsyncSocket> socket, std::unique_ptr<PreXmppAuth> pre_auth);
  XmppResult Disconnect();

  XmppEngine::State GetState() const;
  XmppEngine::Error GetError(int* subcode = nullptr) const;
  const XmlElement* GetStreamError() const;
  const CaptchaChallenge& GetCaptchaChallenge() const { return captcha_challenge_; }
  const std::string& GetAuthCookie() const { return auth_cookie_; }

  // These are the engine's, and so may be used only after Connect.
  const Jid& FullJid() const { return engine_->FullJid(); }
  std::string NextId() { return engine_->NextId(); }
  XmppResult SendStanza(const XmlElement& stanza) { return engine_->SendStanza(stanza); }
  XmppResult SendRaw(std::string_view text) { return engine_->SendRaw(text); }
  XmppResult SendStanzaError(const XmlElement& offender, StanzaError code, std::string_view text) {
    return engine_->SendStanzaError(offender, code, text);
  }
  SharedStanza ShareStanza(const XmlElement& stanza) { return engine_->ShareStanza(stanza); }
  void AddXmppTask(XmppTask* task, HandlerLevel level);
  void RemoveXmppTask(XmppTask* task);

  base::Task* GetParent(int code) override;
  std::string GetStateName(int state) const override;

  // On kClosed the error can still be read.
  base::Signal<XmppEngine::State> SignalStateChange;
  // Every chunk received and sent, less the credentials.
  base::Signal<std::string_view> SignalLogInput;
  base::Signal<std::string_view> SignalLogOutput;
  // Emitting it fails every stanza task.
  base::Signal<> SignalDisconnected;

 protected:
  int Process(int state) override;
  int ProcessStart() override;
  int ProcessResponse() override;

 private:
  enum : int { kPreXmppLogin = kFirstCustomState, kStartXmppLogin };

  int ProcessPreAuth();
  int ProcessConnect();
  int FailPreAuth(XmppEngine::Error error, int subcode);
  void ReportClosed();
  void OnSocketRead();
  void OnDisconnected();

  void OnStateChange(XmppEngine::State state) override;
  void WriteOutput(std::string_view bytes) override;
  void StartTls(const std::string& domain) override;
  void CloseConnection() override;

  base::CryptString password_;  // Until the SASL handler has it.
  std::string auth_cookie_;
  base::SocketAddress server_;
  bool allow_plain_ = false;
  bool single_sign_on_ = false;

  std::unique_ptr<PreXmppAuth> pre_auth_;
  XmppEngine::Error pre_engine_error_ = XmppEngine::Error::kNone;
  int pre_engine_subcode_ = 0;
  CaptchaChallenge captcha_challenge_;

  std::unique_ptr<XmppEngine> engine_;
  std::unique_ptr<AsyncSocket> socket_;  // After the engine: it signals as it is destroyed.
  // By unique id. A connection to SignalDisconnected for each would make a burst quadratic.
  std::map<int, XmppTask*> tasks_;

  // While either is set the client is on the stack, and must not end. A chunk that arrives while
  // one is read waits for the loop that reads.
  bool reading_ = false;
  bool delivering_signal_ = false;
  bool closed_reported_ = false;  // kClosed goes out once, however many ways the end comes.
};

}  // namespace xmpp
