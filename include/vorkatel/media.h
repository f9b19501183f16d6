// The interface for media sessions. The library has no multimedia manager behind it: it accepts
// every request, carries no audio or video, and raises no event. session.h says where the interface
// comes from, and the rules for threads.
//
// `type` is one of the media types of SSessionBase::TSessionType_. What is passed as `void*` is
// between the host and the manager.

#pragma once

#include "vorkatel/session_data.h"

// Observers are called in the order of attachment, until one returns 0.
class IJMediaObserver {
 public:
  // With this event code, `data` is a CSessionOperator.
  static constexpr int kCommand = 4;

  virtual int OnEvent(int type, const CJSessionId* key, int code, void* data) = 0;
  virtual int OnNotify(int type, void* a, void* b) = 0;

 protected:
  ~IJMediaObserver() = default;
};

class IJMediaManage {
 public:
  // Always true.
  virtual bool AttachEvent(IJMediaObserver* observer) = 0;
  // False when it was not attached.
  virtual bool DetachEvent(IJMediaObserver* observer) = 0;

  // Counted: the first Open and the last Close reach the manager.
  virtual bool Open() = 0;
  virtual void Close() = 0;

  // Before a log-in, an Open or a GetStatus, Request and Command give false and Control -1.
  virtual bool Request(void* a, int type, void* c, void* d) = 0;
  virtual bool Command(void* a, void* b, int type, void* d) = 0;
  virtual bool Decline(const CJSessionId* key, int type, const char* text) = 0;
  virtual bool Cancel(const CJSessionId* key, int type, int code, const char* reason,
                      const char* text) = 0;
  virtual void Stop(const CJSessionId* key, int type, const char* text) = 0;
  virtual int Control(void* a, void* b, void* c) = 0;
  virtual int GetStatus() = 0;

 protected:
  ~IJMediaManage() = default;
};
