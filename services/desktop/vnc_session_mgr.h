// The remote-desktop sessions of this process, which the server and the viewer manager share.
//
// Any thread may call it. Every operation runs on the signaling thread, as do the sinks, so there
// is no lock. It is initialised from Init until UnInit or the log-out.

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/thread/observer_list.h"
#include "base/thread/signal.h"
#include "services/desktop/session_event.h"
#include "services/results.h"

namespace services {

class PipeClient;

// Where an operation has a result, it is kDone or kRefused.
class IVNCSessionMgr {
 public:
  // Needs a log-in. A second call changes nothing.
  virtual int Init(const std::string& local_jid) = 0;
  // Ends every session, and forgets the sinks.
  virtual void UnInit() = 0;
  virtual int Request(const std::string& peer, VNCSessionKey& key, const char* description) = 0;
  virtual int Accept(const std::string& peer, const VNCSessionKey& key, const char* text) = 0;
  // Any mode but VNCCancelMode::kTerminate rejects what the peer asked for.
  virtual void Cancel(const VNCSessionKey& key, int32_t error_code, const char* reason,
                      const char* extend, int32_t mode) = 0;
  virtual int Unsupported5(intptr_t, intptr_t, intptr_t, intptr_t) { return kRefused; }
  virtual int Unsupported6(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return kRefused; }
  // Borrows the sink, and only while initialised. Sinks are called in this order.
  virtual void AddSink(IVNCSessionEvent* sink) = 0;
  virtual void RemoveSink(IVNCSessionEvent* sink) = 0;
  virtual int SendInfo(const VNCSessionKey& key, const char* text) = 0;
  // Any mode but -1 tries the relay first.
  virtual void DemandTransfer(const VNCSessionKey& key, int32_t mode) = 0;
  virtual ~IVNCSessionMgr() = default;
};

class VNCSessionMgr final : public IVNCSessionMgr, public base::HasSlots {
 public:
  static VNCSessionMgr& Instance();

  VNCSessionMgr();
  ~VNCSessionMgr() override;

  int Init(const std::string& local_jid) override;
  void UnInit() override;
  int Request(const std::string& peer, VNCSessionKey& key, const char* description) override;
  int Accept(const std::string& peer, const VNCSessionKey& key, const char* text) override;
  void Cancel(const VNCSessionKey& key, int32_t error_code, const char* reason, const char* extend,
              int32_t mode) override;
  void AddSink(IVNCSessionEvent* sink) override;
  void RemoveSink(IVNCSessionEvent* sink) override;
  int SendInfo(const VNCSessionKey& key, const char* text) override;
  void DemandTransfer(const VNCSessionKey& key, int32_t mode) override;

  // The session is a viewer's: it reaches neither the server manager nor the external server.
  void KeepLocal(const VNCSessionKey& key);

 private:
  // False when not initialised.
  bool Run(const std::function<void(PipeClient&)>& work);
  int Ask(const std::function<bool(PipeClient&)>& work);
  void Shut();
  void FanOut(const VNCSessionKey& key, int code, void* data);

  std::unique_ptr<PipeClient> client_;
  base::ObserverList<IVNCSessionEvent> sinks_;
};

}  // namespace services
