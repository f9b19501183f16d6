// The way to file transfers and media sessions. IJNetWork hands out both interfaces.
//
// Peer-to-peer work is one to a process. It goes through the network object that logged in while no
// other had it, and ends with that object's log-out or the loss of its connection.
//
// Any thread may call any operation, also from inside an observer; operations wait for the network
// object's thread, on which all observers are called. An observer is borrowed, and is not called
// again once it has been detached.

#pragma once

#include <cstdint>

#include "vorkatel/session_data.h"

// The codes of ISessionObjObserver::OnSessionEvent, with their data.
struct JSessionEvent {
  enum : int {
    // None. The log-out has detached every observer: attach again for the next log-in.
    kStopped = 0,
    // CSessionOperator*: a transfer's state that no IJFileTransferObserver took. On the receiving
    // side it has the list of items.
    kFileState = 1,
    // CSessionOperator*: a media command that no IJMediaObserver took, for the first device or for
    // any other. Setting its `m_reserved` to kDeclineSession declines the session.
    kFirstDeviceCommand = 2,
    kOtherDeviceCommand = 3,
    // IJFileTransfer* and IJMediaManage*, from inside AttachObserver. They live as long as the
    // network object.
    kFileTransfer = 5,
    kMediaManage = 6,
  };
  static constexpr uint32_t kDeclineSession = 0xFFFFFFFF;
};

// The `m_action` of a CSessionOperator.
struct JSessionAction {
  enum : int {
    kOffer = 1,
    kAccept = 2,
    kDecline = 3,  // In a transfer's report: either side declined or cancelled.
    kAbort = 4,    // In a transfer's report: it failed.
    kUpdate = 5,
    kEnd = 6,  // In a transfer's report: it is complete.
  };
};

class ISessionObjObserver {
 public:
  // `code` is a JSessionEvent. An operator is good during the call, unless a reference is added.
  // `extra` points to a zero.
  virtual void OnSessionEvent(int code, void* data, int32_t* extra) = 0;

 protected:
  ~ISessionObjObserver() = default;
};

class ISessionObjServer {
 public:
  // Always true. An observer that is attached already is left alone.
  virtual bool AttachObserver(ISessionObjObserver* observer) = 0;
  // False when it was not attached.
  virtual bool DetachObserver(ISessionObjObserver* observer) = 0;

 protected:
  ~ISessionObjServer() = default;
};

class ISession {
 public:
  // Keeps the pointer, and does nothing with it. Always true.
  virtual bool SetHandle(void* handle) = 0;

  // Ends the session `m_jsessionId` on the side that `m_sessionType` names: kDecline declines with
  // the note `m_param`, kAbort and kEnd cancel with `m_reason`, and other actions do nothing. The
  // caller keeps the operator. Returns 0; or -1 for an unknown type, or unless the state is
  // kOnline.
  virtual int Request(CSessionOperator* request) = 0;

  // These two do nothing.
  virtual int GetResult(int code) = 0;
  virtual void Clear() = 0;

 protected:
  ~ISession() = default;
};
