// Notifications from the server's own services. They reach these observers, never IJNetWorkEvent.

#pragma once

struct JNotifierEvent {
  enum : int {
    // The network object logs out. The code is JState::kClosed.
    kStopped = 1,
    // The data is a CXNotifyOperator, valid during the call. The code is a JNotification.
    kNotification = 55,
    // The network object is being destroyed, and must not be called.
    kDestroyed = 2003,
  };
};

// Anyone can send a system message: XNotifyRecord::m_user says who did.
struct JNotification {
  enum : int { kPublished = 0, kSystemMessage = 1, kSystemNotification = 2 };
};

class IJMsgObserver {
 public:
  // On the network object's thread. `event` is a JNotifierEvent; kNotification comes only while the
  // object is online.
  virtual void OnNotify(int event, int code, void* data) = 0;

 protected:
  ~IJMsgObserver() = default;
};

// Lives as long as its network object. Any thread may call it, also from inside OnNotify.
class IJMsgNotifier {
 public:
  // Observers are borrowed, and called in the order of their attachment.
  virtual void Attach(IJMsgObserver* observer) = 0;
  // Once this returns, no further call reaches the observer.
  virtual void Detach(IJMsgObserver* observer) = 0;

 protected:
  ~IJMsgNotifier() = default;
};
