// The network object: one account's XMPP connection, with everything that hangs on it.
//
// Each network object has one thread of its own, on which it does all its work and makes every call
// to the host. Any thread may call any operation, also from inside such a call. Most operations
// wait for the object's thread, so a host does not call them while it holds a lock that its
// receivers take; GetJid, GetState and PostCommand never wait.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vorkatel/export.h"
#include "vorkatel/protocol_info.h"

class IJMsgNotifier;
class ISession;
class ISessionObjServer;

struct JState {
  enum : int {
    kIdle = 1,  // Never logged in.
    kLoggingIn = 2,
    kLoggedIn = 3,  // Entered after its event. Commands are accepted; the roster is awaited.
    kOnline = 4,
    kLoggingOut = 5,
    kClosed = 6,
  };
};

// One mechanism, and optionally kQuickOnline.
struct JLoginFlag {
  enum : int {
    kPlain = 0,
    kSingleSignOn = 2,  // The mechanism "TAMU-SSO".
    kMechanismMask = 3,
    // Goes online as soon as the stream is open, without asking for the roster and the own vCard.
    kQuickOnline = 4,
  };
};

// Where the server is. A text ends at its terminator, or else with its field.
struct tagJNetSettings {
  enum ConnectionType : int32_t { kDirect = 0, kThroughProxy = 1 };
  enum ProxyType : int32_t { kNoProxy = 0, kHttpsProxy = 1, kSocks5Proxy = 2 };

  int32_t connectionType;
  char serverHost[256];
  int32_t serverPort;
  int32_t proxyType;
  char proxyHost[256];
  int32_t proxyPort;
  char proxyUser[256];  // Empty: the proxy gets no credentials.
  char proxyPassword[256];
};
static_assert(sizeof(tagJNetSettings) == 1040);

// The host's receiver. events.h says what `code` and `data` are for each number. No exception may
// leave it, and while it runs the connection stands still.
class IJNetWorkEvent {
 public:
  // A result, or incoming traffic. `event` is a JEvent.
  virtual void OnEvent(int event, int code, void* data) = 0;
  // A failed request, or an error of the connection. `failure` is a JFailure.
  virtual void OnFailure(int failure, int code, void* data) = 0;

 protected:
  ~IJNetWorkEvent() = default;
};

// The host's view of the XMPP traffic. The account's password is left out, and so is the content of
// every element and attribute named "password", "pwd", "token" or "offline-fileinfo".
class IJNetWorkLogSink {
 public:
  // "RECV:" or "SEND:", a line feed, the bytes, and another line feed.
  virtual void OnReceived(const char* text, int length) = 0;
  virtual void OnSent(const char* text, int length) = 0;
  // One line of diagnostics, in the manner of printf.
  virtual void OnLine(const char* format, ...) = 0;

 protected:
  ~IJNetWorkLogSink() = default;
};

class IJNetWork {
 public:
  // The full JID that the server bound, which is empty until it has. False, with `jid` untouched,
  // before a connection begins and once its stream has closed: a connection that breaks once online
  // keeps its JID, as it keeps its state, until the log-out.
  virtual bool GetJid(std::string& jid) = 0;

  // Receivers are borrowed, and may be null. Once these return, no further call reaches the
  // previous one.
  virtual void SetEventSink(IJNetWorkEvent* sink) = 0;
  virtual void SetLogSink(IJNetWorkLogSink* sink) = 0;

  // Makes the object's thread ready, which Login does too. 0, or -1 when there can be none.
  virtual int Start() = 0;

  // Sends the commands that were accepted before, and closes the stream. Also needed after a lost
  // connection, before the next Login. Returns 0.
  //
  // It returns before the stream has closed. From kLoggingIn to kOnline, JState::kLoggingOut
  // holds until JState::kClosed is reported, on the object's thread, and Login returns -1 until
  // then: a host that logs in again waits for that event first. Called in kLoggedIn or kOnline,
  // it returns once the observers of GetMsgNotifier and of GetSessionObjServer have heard that the
  // log-out stops them; called from inside a callback, it returns first. Session observers hear
  // it, and are detached, whenever the connection's stream had opened; before that, nothing has
  // started that could stop, and no observer hears of it.
  virtual int Signout() = 0;

  // Begins to log in; `show` is a JShow and `flags` are JLoginFlag. On success these events follow:
  //
  //   kState (kLoggedIn), kRoster, kLoginDuration, kState (kOnline), kPresence (the own)
  //
  // with kVCard (the own) among them; or, with kQuickOnline, only kState (kOnline). A roster that
  // the server refuses, or does not send within a minute, is reported as JFailure::kRoster or
  // JFailure::kTimedOut in place of kRoster, and the rest follows all the same; a roster that comes
  // later still is reported then. A log-in that fails reports one of the failures from
  // JFailure::kConnection on, and ends with kState (kClosed), after which it may be tried again.
  // The stream may take as long as the server likes to open: a host that wants a limit calls
  // Signout when its own runs out.
  //
  // Returns 0, also when a log-in is under way or done, and then does nothing. Returns -1 until the
  // previous connection has been logged out of and has closed.
  virtual int Login(const std::string& jid, const std::string& password,
                    const std::string& resource, int show, int flags) = 0;

  // The same as Signout.
  virtual int Disconnect() = 0;

  // A JState.
  virtual int GetState() = 0;

  // Runs a JCommand on the object's thread and waits for that, but not for its answer. It may
  // overtake posted commands. The caller keeps its own reference on `data`, but for
  // JCommand::kCustomIq, which takes it over as it does when posted. A time-out of 0 is none.
  // Returns 0; or -1 for an unknown command, or in a state other than kLoggedIn and kOnline.
  virtual int ExecuteCommand(int command, int parameter, CProtocolInfo* data,
                             int timeout_seconds) = 0;

  // Queues a JCommand; they run in the order of posting. The queue takes a reference of its own, so
  // `data` must be on the heap: the caller may release it at once, but must not change it.
  // Returns 0; or -1 in a state other than kLoggedIn and kOnline.
  virtual int PostCommand(int command, int parameter, CProtocolInfo* data, int timeout_seconds) = 0;

  // Copies the block, for the next Login. Its proxy also serves peer-to-peer sessions.
  virtual void SetNetSettings(const tagJNetSettings* settings) = 0;

  // The relay servers of peer-to-peer sessions.
  virtual void SetServerList(const std::vector<std::string>& servers) = 0;

  // Sets a value for the whole process, unless the key has one. "app_type" goes out with presence.
  virtual void SetAttribute(const char* key, const char* value) = 0;

  // These three live as long as the network object, and can be had in any state.
  virtual ISessionObjServer* GetSessionObjServer() = 0;
  virtual ISession* GetSession() = 0;
  virtual IJMsgNotifier* GetMsgNotifier() = 0;

 protected:
  ~IJNetWork() = default;
};

extern "C" {

// A new network object in JState::kIdle, or null when memory or threads have run out.
VORKATEL_API IJNetWork* CreateJNetWork();

// Logs the object out and deletes it; no other call to it may be under way or follow. Once this has
// returned true, nothing more reaches its receivers. Null, and an unknown pointer while some object
// exists, are ignored with true. False, with nothing done, from inside the object's own callback,
// and for any other pointer when no object exists.
VORKATEL_API bool DestroyJNetWork(IJNetWork* network);

}  // extern "C"
