// The host's IVNCViewerMgr. The one that the library exports lives as long as the process; any
// thread may call it.

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "services/desktop/desktop_manager.h"

namespace services {

class CVNCViewerMgr final : public IVNCViewerMgr, public DesktopManager {
 public:
  explicit CVNCViewerMgr(std::string library = "WQRCViewer");
  ~CVNCViewerMgr() override { Stop(); }

  bool Init(IVNCManagerSink* sink, const std::string& own_jid) override;
  void UnInit() override { Stop(); }
  bool IsUninitialized() override { return !initialized(); }
  int Request(const std::string& peer, VNCSessionKey& key, VNCViewerParam* param) override;
  int Accept(const std::string& peer, const VNCSessionKey& key, VNCViewerParam* param) override;
  void Cancel(const VNCSessionKey& key, int32_t error_code, const char* reason, const char* extend,
              int32_t mode) override;
  int SendInfo(const VNCSessionKey& key, const char* text, int32_t unused) override;

  void SetWindow(const VNCSessionKey& key, intptr_t window) override;
  int ViewerOperation4(const VNCSessionKey& key) override;
  int ViewerOperation5(const VNCSessionKey& key, intptr_t argument) override;
  int ViewerOperation6(const VNCSessionKey& key, intptr_t argument) override;
  void ViewerOperation7(const VNCSessionKey& key, intptr_t argument) override;
  void ViewerOperation8(const VNCSessionKey& key, intptr_t argument) override;
  void ViewerOperation9(const VNCSessionKey& key, intptr_t first, intptr_t second) override;
  void ViewerOperation10(const VNCSessionKey& key) override;
  void ViewerOperation11(const VNCSessionKey& key, intptr_t argument) override;
  void ViewerOperation12(const VNCSessionKey& key) override;
  void ViewerOperation14(const VNCSessionKey& key) override;
  void ViewerOperation15(const VNCSessionKey& key, bool* result) override;
  void ViewerOperation17(const VNCSessionKey& key, intptr_t argument) override;
  void ViewerOperation18(const VNCSessionKey& key, bool* result) override;
  int ViewerOperation20(const VNCSessionKey& key, intptr_t argument) override;
  int ViewerOperation21(const VNCSessionKey& key, intptr_t first, intptr_t second) override;
  int ViewerOperation22(const VNCSessionKey& key, intptr_t first, intptr_t second) override;
  int ViewerOperation23(const VNCSessionKey& key, intptr_t argument) override;
  int ViewerOperation24(const VNCSessionKey& key, intptr_t argument) override;
  int ViewerOperation25(const VNCSessionKey& key) override;

 private:
  // As DesktopManager::Open, whose `key` is passed in and out.
  int OpenView(const std::string& peer, VNCSessionKey& key, const VNCViewerParam& param,
               const std::function<int(VNCSessionKey& key)>& open);
  void OnPipeReady(const VNCSessionKey& key, Entry entry, PipeHandle& handle) override;
  // A viewer lives until the last call to it has returned.
  std::shared_ptr<BaseVncViewer> ViewerOf(const VNCSessionKey& key) const;

  const std::string library_;
};

}  // namespace services
