// The host's IJMediaManage: it hands the host's calls to a multimedia manager, and the manager's
// events to the host's media observers. Both are carried to the network object's thread.

#pragma once

#include <string>

#include "base/thread/observer_list.h"
#include "base/thread/thread.h"
#include "services/inter_media_manager.h"
#include "vorkatel/media.h"

namespace services {

class CJMediaCore : public IJMediaManage, protected CJInterMediaManager {
 public:
  // Borrows both.
  CJMediaCore(base::Thread* thread, IMultiMediaManage* manager);
  virtual ~CJMediaCore();

  // Both on the thread.
  void StartManager(const std::string& own_jid);
  void StopManager();

  bool AttachEvent(IJMediaObserver* observer) override;
  bool DetachEvent(IJMediaObserver* observer) override;
  bool Open() override;
  void Close() override;
  bool Request(void* a, int type, void* c, void* d) override;
  bool Command(void* a, void* b, int type, void* d) override;
  bool Decline(const CJSessionId* key, int type, const char* text) override;
  bool Cancel(const CJSessionId* key, int type, int code, const char* reason,
              const char* text) override;
  void Stop(const CJSessionId* key, int type, const char* text) override;
  int Control(void* a, void* b, void* c) override;
  int GetStatus() override;

 protected:
  // kTaken when an observer took it.
  int OnEvent(int device, const CJSessionId* key, int code, void* data) override;
  int OnNotify(int device, void* a, void* b) override;

  base::Thread* thread() const { return thread_; }

 private:
  void Answer(const CJSessionId* key, int type, MediaAnswer answer, int code, const char* reason,
              const char* text);

  base::Thread* const thread_;
  base::ObserverList<IJMediaObserver> observers_;
  bool started_ = false;
};

}  // namespace services
