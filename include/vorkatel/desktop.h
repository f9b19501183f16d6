// Remote desktop: one manager shares this screen, the other views someone else's.
//
// The library negotiates a session and carries its bytes. Capturing and showing a screen is the
// work of two companion libraries, which desktop_companions.h describes.
//
// Both managers live as long as the process. Any thread may call them, also from inside OnEvent.
// They work from an Init after a log-in until UnInit or the log-out; at any other time an operation
// does nothing and answers -1. UnInit of either one ends the sessions of both.

#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "vorkatel/export.h"

struct VNCSessionKey {
  bool operator==(const VNCSessionKey& other) const = default;
  bool operator<(const VNCSessionKey& other) const {
    return std::tie(initiator, id) < std::tie(other.initiator, other.id);
  }

  std::string initiator;  // The JID of the side that asked.
  std::string id;
};

// Unless noted, the data is a C string that is valid during the call, or null for no text.
struct VNCHostEvent {
  enum : int {
    kUnknown = 0,
    // Bytes flow. The data is null, or with an external server the number of the pipe.
    kReady = 1,
    kReserved = 2,
    // The connection was lost or never came about, or the companion closed or refused its socket.
    kEnded = 3,
    // A peer asks for a session, and the key's initiator is that peer. The text is the XML of its
    // description. Answer with Accept or Cancel.
    kRequest = 4,
    kRejected = 5,  // With the peer's reason.
    kAccepted = 6,
    kCancelled = 7,  // With the peer's reason.
    kInfo = 8,       // With what the peer passed to SendInfo.
    // Only from the viewer manager, just before kReady. A result above 0 is the viewer's window.
    kWindowWanted = 9,
  };
};

class IVNCManagerSink {
 public:
  // On the network object's thread. `event` is a VNCHostEvent. A host that uses both managers hears
  // kRequest from the one whose side the peer asks for, and the other events from kEnded to kInfo
  // from both; it tells its sessions apart by their keys.
  //
  // However a session has ended, Cancel makes its manager forget it.
  virtual int OnEvent(const VNCSessionKey* key, int event, void* data) = 0;

 protected:
  ~IVNCManagerSink() = default;
};

// The `mode` of Cancel.
struct VNCCancelMode {
  enum : int {
    // Turns down a request that waits for our answer, or ends a session that we asked for. For a
    // session that we have accepted it tells the peer nothing.
    kReject = 0,
    kTerminate = 1,  // Ends any session, and tells the peer.
  };
};

// The side whose screen is shown. ServerOperationN calls VNCServerManage::OperationN on the calling
// thread, and only the companion knows what it means.
class IVNCServerMgr {
 public:
  // Borrows `sink`. `own_jid` is the account that is logged in, bare or full and in any case: the
  // sessions carry the JID that its server bound, as GetJid gives it. `value` is for the companion.
  // False when not logged in, or when the companion is missing or does not start.
  virtual bool Init(IVNCManagerSink* sink, const std::string& own_jid, int32_t value) = 0;
  // Once this returns, no further call reaches the sink.
  virtual void UnInit() = 0;
  virtual bool IsUninitialized() = 0;

  // The peer reads "s" and the suffix, which is left out when null or of 1024 bytes and more.
  virtual int Request(const std::string& peer, VNCSessionKey& key, const char* suffix) = 0;
  virtual int Accept(const std::string& peer, const VNCSessionKey& key, const char* suffix) = 0;
  // The code and the two texts, which may be null, go to the peer.
  virtual void Cancel(const VNCSessionKey& key, int32_t error_code, const char* reason,
                      const char* extend, int32_t mode) = 0;

  // Passes the session's socket on in place of the key.
  virtual int ServerOperation4(const VNCSessionKey& key, int32_t argument) = 0;
  virtual int ServerOperation5(intptr_t argument) = 0;
  virtual void ServerOperation12(intptr_t first, intptr_t second) = 0;
  virtual int ServerOperation6(intptr_t first, intptr_t second) = 0;
  virtual void ServerOperation7(intptr_t argument) = 0;
  virtual int Unsupported(intptr_t argument) = 0;
  virtual void ServerOperation8(intptr_t argument) = 0;
  virtual void ServerOperation9(intptr_t argument) = 0;

  // For a screen server that is a program of its own: sessions requested or accepted from now on
  // are connected to this port of 127.0.0.1, and the companion gets no socket. May precede Init.
  virtual void SetExternalServer(bool enabled, uint16_t port) = 0;
  virtual int SendInfo(const VNCSessionKey& key, const char* text, int32_t unused = 0) = 0;
  virtual int ServerOperation14(intptr_t argument) = 0;

 protected:
  ~IVNCServerMgr() = default;
};

// For the viewer of one session.
struct VNCViewerParam {
  int32_t value = 0;
  char name[32] = {};
  char text[2048] = {};
};

// The side that looks. It has at most one session with each peer. ViewerOperationN calls
// BaseVncViewer::OperationN of the session's viewer on the calling thread; the viewer exists from
// kReady until Cancel or UnInit.
class IVNCViewerMgr {
 public:
  // What ViewerOperation4 answers where the others answer -1.
  static constexpr int kNoViewer = 999;

  // Borrows `sink`. `own_jid` is as for IVNCServerMgr::Init. False when not logged in.
  virtual bool Init(IVNCManagerSink* sink, const std::string& own_jid) = 0;
  // Once this returns, no further call reaches the sink.
  virtual void UnInit() = 0;
  virtual bool IsUninitialized() = 0;

  virtual void SetWindow(const VNCSessionKey& key, intptr_t window) = 0;
  virtual int ViewerOperation4(const VNCSessionKey& key) = 0;
  virtual int ViewerOperation5(const VNCSessionKey& key, intptr_t argument) = 0;
  virtual int ViewerOperation6(const VNCSessionKey& key, intptr_t argument) = 0;
  virtual void ViewerOperation7(const VNCSessionKey& key, intptr_t argument) = 0;
  virtual void ViewerOperation8(const VNCSessionKey& key, intptr_t argument) = 0;

  // The peer reads the text of `param`, or without one "v" and the name. Both are cut to fit with
  // their terminator, in the caller's record. A null `param` counts as an empty one.
  virtual int Request(const std::string& peer, VNCSessionKey& key, VNCViewerParam* param) = 0;
  // The answer is "v:i|" and the text, or without one "v" and the name.
  virtual int Accept(const std::string& peer, const VNCSessionKey& key, VNCViewerParam* param) = 0;
  // The code and the two texts, which may be null, go to the peer.
  virtual void Cancel(const VNCSessionKey& key, int32_t error_code, const char* reason,
                      const char* extend, int32_t mode) = 0;
  // Only once the viewer exists.
  virtual int SendInfo(const VNCSessionKey& key, const char* text, int32_t unused = 0) = 0;

  virtual void ViewerOperation9(const VNCSessionKey& key, intptr_t first, intptr_t second) = 0;
  virtual void ViewerOperation10(const VNCSessionKey& key) = 0;
  virtual void ViewerOperation11(const VNCSessionKey& key, intptr_t argument) = 0;
  virtual void ViewerOperation12(const VNCSessionKey& key) = 0;
  virtual void ViewerOperation14(const VNCSessionKey& key) = 0;
  virtual void ViewerOperation15(const VNCSessionKey& key, bool* result) = 0;
  virtual void ViewerOperation17(const VNCSessionKey& key, intptr_t argument) = 0;
  virtual void ViewerOperation18(const VNCSessionKey& key, bool* result) = 0;
  virtual int ViewerOperation21(const VNCSessionKey& key, intptr_t first, intptr_t second) = 0;
  virtual int ViewerOperation22(const VNCSessionKey& key, intptr_t first, intptr_t second) = 0;
  virtual int ViewerOperation23(const VNCSessionKey& key, intptr_t argument) = 0;
  virtual int ViewerOperation24(const VNCSessionKey& key, intptr_t argument) = 0;
  virtual int ViewerOperation25(const VNCSessionKey& key) = 0;
  virtual int ViewerOperation20(const VNCSessionKey& key, intptr_t argument) = 0;

 protected:
  ~IVNCViewerMgr() = default;
};

extern "C" {
VORKATEL_API IVNCServerMgr* CreateVNCServerManage();
VORKATEL_API IVNCViewerMgr* CreateVNCViewerManager();
}
