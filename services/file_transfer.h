// The host's IJFileTransfer: it carries each call to the network object's thread, and there to the
// file-transfer engine, which it owns while it is started. The session core owns it.

#pragma once

#include <atomic>

#include "base/thread/thread.h"
#include "services/file_signal.h"

namespace services {

class CInternalFileTransfer final : public IJFileTransfer {
 public:
  CInternalFileTransfer(base::Thread* thread, SessionObservers* session_observers);
  ~CInternalFileTransfer() override;

  // Both on the thread. The engine is one to a process: an adapter that finds it taken refuses all.
  void StartEngine(const xmpp::Jid& own_jid);
  // The host hears of the end of every unfinished transfer before this returns.
  void StopEngine();

  bool AttachObserver(IJFileTransferObserver* observer) override;
  bool DetachObserver(IJFileTransferObserver* observer) override;
  void IncRef() override { ++reference_count_; }
  void DecRef() override { --reference_count_; }
  bool Send(const char* peer, const JFileRequest* request, CJSessionId* key,
            const char* note) override;
  bool Accept(const CJSessionId* key, const JFileRequest* request, const char* note) override;
  bool Decline(const CJSessionId* key, const char* note) override;
  bool Cancel(const CJSessionId* key, int code, const char* reason, const char* unused) override;
  void Stop(const CJSessionId* key, const char* note) override;

 private:
  // Runs `call` with the engine's key. False without a key or an engine.
  template <typename Call>
  bool WithEngine(const CJSessionId* key, Call call);

  base::Thread* const thread_;
  CFileSignal bridge_;
  p2p::FileTrans* engine_ = nullptr;
  std::atomic<int> reference_count_ = 0;
};

}  // namespace services
