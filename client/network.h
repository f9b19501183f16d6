// The network object behind IJNetWork: its states, and the road from log-in to log-out.
//
// The list of live network objects owns it. It owns the XMPP thread, which runs for as long as the
// object lives. The operations of IJNetWork may come from any thread: they decide under one lock
// which state follows, and queue the work for the XMPP thread under that same lock, so that the
// work is done in the order in which it was accepted.
//
// The life cycle is one state machine (JState). Its transitions, the thread of each, and the
// function that makes it:
//
//   from                        by                                   thread     to
//   kIdle, kClosed              Login                                a host's   kLoggingIn
//   kLoggingIn                  the stream opens: OnStreamOpened     XMPP       kLoggedIn, after
//                                                                               its event
//                               the same with kQuickOnline: GoOnline XMPP       kOnline
//                               the connection fails: OnSocketClosed XMPP       kClosed, through
//                                                                               the stream's end
//   kLoggedIn                   the roster, or word that it will     XMPP       kOnline
//                               not come: CompleteLogin, GoOnline
//   kLoggingIn to kOnline       Signout, also from the destructor    any        kLoggingOut
//   kLoggingIn to kLoggingOut   the stream closes: OnStreamClosed    XMPP       kClosed
//   any                         Abandon, at the end of the process   any other  kClosed, for good
//
// Every change is made under `mutex_`; `state_` is atomic only so that it can be read without it.
// Login, Signout and Abandon decide, and change it directly on the thread that calls them. The
// XMPP thread's steps change it only through ChangeState, from the state that the step expects: a
// log-out may come between any two of them, and then wins. The rest of the life, under the same
// lock:
//
//   stream_opened_  set when a stream opens before any log-out (NoteStreamOpened), whichever object
//                   made the front end; cleared by Signout. While it is set Login is refused, also
//                   after the connection was lost: a connection that was open is logged out of
//                   before the next one.
//   quick_online_   set by Login from its flags; read as the stream opens, to choose between
//                   kLoggedIn and going online at once.
//   retired_        set by the destructor and Abandon: no Login follows.
//   bound_jid_      "" from the start of a connection, the full JID from the opening of its stream,
//                   none from its end.
//
// What runs with a connection, on the XMPP thread:
//
//                       from the stream's opening   until the log-out   or the connection's loss
//                       (StartServices)             (StopServices)      (OnConnectionLost)
//   the front end       made, unless one exists     released if ours    released if ours
//   the session core    started                     stopped             its transfers stopped
//   the query hub       given this object           cleared             cleared
//   the plug-ins        OnOnline; Start at kOnline  Stop, unless it     -
//                                                   was in kLoggingIn
//                                                   or kClosed
//
// The listener task ends with the stream (OnStreamClosed). The process has one front end, which
// belongs to the object whose thread made it (P2pTrans::Current is null on any other thread); the
// others leave it alone.

#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/net/proxy_info.h"
#include "base/thread/message.h"
#include "base/thread/signal.h"
#include "client/network_log.h"
#include "client/room_list.h"
#include "client/sent_presences.h"
#include "vorkatel/network.h"
#include "xmpp/status.h"
#include "xmpp/xmpp_thread.h"

namespace services {
class CJSessionCore;
}

namespace client {

class CJListentask;
class CJMsgNotifier;
class CJPlugin;
struct ConnectionFailure;

class CJNetWork final : public base::HasSlots, public base::MessageHandler, public IJNetWork {
 public:
  enum MessageId : uint32_t {
    kRunCommand = 99,          // With a CPacketData.
    kServiceDiscovered = 101,  // With a DiscoInfoResult.
    kDisconnect = 102,
  };

  // The time-out of the requests that the library makes by itself.
  static constexpr int kOwnTimeoutSeconds = 60;

  CJNetWork();
  // Logs out and waits for the XMPP thread to end, so it never runs on that thread.
  ~CJNetWork() override;

  // The object whose XMPP thread the caller is on, or null.
  static CJNetWork* Current();

  // For the end of the process, when the host's receivers may be gone: closes the stream and ends
  // the thread without a word to anyone. The object must not be destroyed afterwards.
  void Abandon();

  bool GetJid(std::string& jid) override;
  void SetEventSink(IJNetWorkEvent* sink) override;
  void SetLogSink(IJNetWorkLogSink* sink) override;
  int Start() override;
  int Signout() override;
  int Login(const std::string& jid, const std::string& password, const std::string& resource,
            int show, int flags) override;
  int Disconnect() override { return Signout(); }
  int GetState() override { return state_; }
  int ExecuteCommand(int command, int parameter, CProtocolInfo* data, int timeout_seconds) override;
  int PostCommand(int command, int parameter, CProtocolInfo* data, int timeout_seconds) override;
  void SetNetSettings(const tagJNetSettings* settings) override;
  void SetServerList(const std::vector<std::string>& servers) override;
  void SetAttribute(const char* key, const char* value) override;
  ISessionObjServer* GetSessionObjServer() override;
  ISession* GetSession() override;
  IJMsgNotifier* GetMsgNotifier() override;

  // Any thread.

  xmpp::XmppThread& thread() { return thread_; }
  // In kLoggedIn or kOnline.
  bool IsLoggedIn() const;
  int show_code() const { return show_code_; }
  void set_show_code(int show_code) { show_code_ = show_code; }

  // XMPP thread only.

  // Null unless the stream is open.
  xmpp::XmppClient* client();
  // The presence that the show code stands for.
  xmpp::Status OwnStatus();
  CJMsgNotifier& notifier() { return *notifier_; }
  RoomList& rooms() { return rooms_; }
  // Those of the present connection.
  SentPresences& sent_presences() { return sent_presences_; }
  // Null while the host has no log receiver.
  CJNetworkLog* log() { return log_.get(); }

  // Plug-ins are borrowed, and listed once.
  void AddPlugin(CJPlugin* plugin);
  void RemovePlugin(CJPlugin* plugin);
  // Whether a plug-in took it.
  bool OfferToPlugins(const xmpp::Status& status);

  // Both give -1 when the host has no receiver. A data object goes as a CProtocolInfo*, which is
  // also the address of each class that derives from it.
  int Report(int event, int code = 0, void* data = nullptr);
  int ReportFailure(int failure, int code = 0, void* data = nullptr);

  // Goes online, if the roster was all that the log-in waited for: when it came, or when the host
  // has been told why it will not.
  void CompleteLogin();

  void OnMessage(base::Message& message) override;

 private:
  // False when the state is none of `from`: a log-out may come between any two steps.
  bool ChangeState(std::initializer_list<int> from, int to);
  void SetBoundJid(std::optional<std::string> jid);
  template <typename Function>
  std::future<void> PostWork(Function work);

  void OnStateChange(xmpp::XmppEngine::State state);
  void OnConnectionStarted();
  void OnStreamOpened();
  void OnStreamClosed();
  void OnSocketClosed(int error);
  void ReportConnectionFailure(const ConnectionFailure& failure);

  // False when a log-out came first.
  bool NoteStreamOpened();
  void StartServices();
  void ShareServerList();
  void ShareProxy();
  bool GoOnline(int from);
  void StopServices(int state_at_logout);
  void OnConnectionLost();
  void ReleaseFrontEnd();
  void TearDown();

  xmpp::XmppThread thread_;
  const std::unique_ptr<services::CJSessionCore> session_core_;

  // Never held while the host is called or another thread is waited for. It guards what follows,
  // and every change of the atomics but `show_code_`, which are read without it.
  std::mutex mutex_;
  std::atomic<int> state_ = JState::kIdle;
  std::atomic<int> show_code_ = JShow::kAway;
  std::atomic<bool> quick_online_ = false;
  bool stream_opened_ = false;
  bool retired_ = false;
  std::optional<std::string> bound_jid_;
  tagJNetSettings settings_ = {};
  std::optional<base::ProxyInfo> proxy_;  // From settings_, with its address looked up.

  // XMPP thread only.
  IJNetWorkEvent* event_sink_ = nullptr;
  std::unique_ptr<CJNetworkLog> log_;
  TrafficTrace trace_;
  std::unique_ptr<CJMsgNotifier> notifier_;
  std::vector<CJPlugin*> plugins_;
  CJListentask* listener_ = nullptr;  // The task runner owns it.
  RoomList rooms_;
  SentPresences sent_presences_;
  std::vector<std::string> relay_servers_;
  uint32_t login_tick_ = 0;
};

}  // namespace client
