// What stands behind the host's media interface. The one multimedia manager that the library has
// accepts everything and does nothing.

#pragma once

#include <cstdint>
#include <string>

#include "vorkatel/session_data.h"

namespace services {

// How a manager reports, from any thread. `device` is a device kind, from 0 to 3.
class IMediaEvent {
 public:
  static constexpr int TSE_CMD = 4;  // The data is a MediaCommand.

  virtual int OnEvent(int device, const CJSessionId* key, int code, void* data) = 0;
  virtual int OnNotify(int device, void* a, void* b) = 0;

 protected:
  ~IMediaEvent() = default;
};

struct MediaCommand {
  int32_t command = 0;
  std::string peer;
  std::string text;
  int32_t reason_code = 0;
  std::string reason_text;
};

enum class MediaAnswer { kStop = 0, kDecline = 1, kCancel = 2 };

class IMultiMediaManage {
 public:
  virtual bool Register(const std::string& jid, IMediaEvent* sink, int value) = 0;
  virtual void Unregister() = 0;
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool Request(void* a, int device, void* c, void* d) = 0;
  virtual bool Command(int command, void* a, void* b, int device, void* d) = 0;
  virtual void Answer(const CJSessionId* key, int device, MediaAnswer answer, int code,
                      const char* reason, const char* text) = 0;
  virtual int GetStatus() = 0;
  virtual int Control(void* a, void* b, void* c) = 0;
  virtual bool Reserved1(void*, void*, void*) = 0;
  virtual bool Reserved2(void*, void*, void*, void*) = 0;
  virtual bool Reserved3(void*, void*, void*, void*, void*) = 0;
  virtual void Reserved4(void*, void*, void*) = 0;

  virtual ~IMultiMediaManage() = default;
};

class CMultiMediaManage : public IMultiMediaManage {
 public:
  static CMultiMediaManage* Instance();

  bool Register(const std::string&, IMediaEvent*, int) override { return true; }
  void Unregister() override {}
  bool Open() override { return true; }
  void Close() override {}
  bool Request(void*, int, void*, void*) override { return true; }
  bool Command(int, void*, void*, int, void*) override { return true; }
  void Answer(const CJSessionId*, int, MediaAnswer, int, const char*, const char*) override {}
  int GetStatus() override { return 0; }
  int Control(void*, void*, void*) override { return 0; }
  bool Reserved1(void*, void*, void*) override { return true; }
  bool Reserved2(void*, void*, void*, void*) override { return true; }
  bool Reserved3(void*, void*, void*, void*, void*) override { return true; }
  void Reserved4(void*, void*, void*) override {}
};

}  // namespace services
