// What Vorkatel expects of the two libraries that capture and show a screen. Their authors include
// this header; a host has no need of it.
//
// They are named WQRCServer and WQRCViewer ("libWQRCServer.so", "WQRCServer.dll"). Each is loaded
// when first needed, from the folder of Vorkatel or else that of the program, and stays loaded.
//
// A companion is handed a connected, blocking TCP socket. What it writes there the peer's companion
// reads, and closing it ends the session. Sockets arrive on the network object's thread, which must
// not be kept waiting. A viewer is made there too, given the window that the host names at
// kWindowWanted, and started, or destroyed where the host cancels instead; every other call comes
// on whichever thread the host uses.
//
// An operation's number is its slot. Vorkatel passes the host's arguments to OperationN unread, and
// never calls ReservedN.

#pragma once

#include <cstdint>

class VNCServerManage {
 public:
  virtual bool Init(int32_t value) = 0;
  // Follows each Init that succeeded, on the thread that lets go of the server last: the host's,
  // or the network object's where a socket was being handed over meanwhile.
  virtual void UnInit() = 0;
  // Answers 0 to take the socket, and closes it in the end. Otherwise Vorkatel closes it.
  virtual int AddClient(intptr_t socket) = 0;
  virtual void Reserved3() {}
  // The socket is -1 until the session has had one.
  virtual int Operation4(intptr_t socket, int32_t argument) = 0;
  virtual int Operation5(intptr_t argument) = 0;
  virtual int Operation6(intptr_t first, intptr_t second) = 0;
  virtual void Operation7(intptr_t argument) = 0;
  virtual void Operation8(intptr_t argument) = 0;
  virtual void Operation9(intptr_t argument) = 0;
  virtual void Reserved10() {}
  virtual void Reserved11() {}
  virtual void Operation12(intptr_t first, intptr_t second) = 0;
  virtual void Reserved13() {}
  virtual void Operation14(intptr_t argument) = 0;

 protected:
  ~VNCServerManage() = default;
};

// The name and the text of the host's VNCViewerParam, both terminated.
struct VNCViewerTexts {
  char name[32];
  char text[2048];
};

class BaseVncViewer {
 public:
  virtual void Reserved0() {}
  // Takes the socket, and closes it in the end. `texts` lasts as long as the viewer.
  virtual void Start(int32_t value, intptr_t socket, const VNCViewerTexts* texts) = 0;
  virtual void Reserved2() {}
  virtual void SetWindow(intptr_t window) = 0;
  virtual int Operation4() = 0;
  virtual int Operation5(intptr_t argument) = 0;
  virtual int Operation6(intptr_t argument) = 0;
  virtual void Operation7(intptr_t argument) = 0;
  virtual void Operation8(intptr_t argument) = 0;
  virtual void Operation9(intptr_t first, intptr_t second) = 0;
  virtual void Operation10() = 0;
  virtual void Operation11(intptr_t argument) = 0;
  virtual void Operation12() = 0;
  virtual void Reserved13() {}
  virtual void Operation14() = 0;
  virtual bool Operation15() = 0;
  virtual void Reserved16() {}
  virtual void Operation17(intptr_t argument) = 0;
  virtual bool Operation18() = 0;
  virtual void Reserved19() {}
  virtual int Operation20(intptr_t argument) = 0;
  virtual int Operation21(intptr_t first, intptr_t second) = 0;
  virtual int Operation22(intptr_t first, intptr_t second) = 0;
  virtual int Operation23(intptr_t argument) = 0;
  virtual int Operation24(intptr_t argument) = 0;
  virtual int Operation25() = 0;

 protected:
  ~BaseVncViewer() = default;
};

// WQRCServer exports the first of these, and WQRCViewer the other two. Null stands for failure.
extern "C" {
using GetVNCServerManageFunction = VNCServerManage*();      // GetVNCServerManage
using CreateBaseVncViewerFunction = BaseVncViewer*();       // CreateBaseVncViewer
using DestroyBaseVncViewerFunction = void(BaseVncViewer*);  // DestroyBaseVncViewer
}
