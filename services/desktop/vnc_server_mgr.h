// The host's IVNCServerMgr. The one that the library exports lives as long as the process; any
// thread may call it.

#pragma once

#include <string>

#include "services/desktop/desktop_manager.h"
#include "services/desktop/server_companion.h"

namespace services {

class CVNCServerMgr final : public IVNCServerMgr, public DesktopManager {
 public:
  explicit CVNCServerMgr(std::string library = "WQRCServer");
  ~CVNCServerMgr() override { Stop(); }

  bool Init(IVNCManagerSink* sink, const std::string& own_jid, int32_t value) override;
  void UnInit() override { Stop(); }
  bool IsUninitialized() override { return !initialized(); }
  int Request(const std::string& peer, VNCSessionKey& key, const char* suffix) override;
  int Accept(const std::string& peer, const VNCSessionKey& key, const char* suffix) override;
  void Cancel(const VNCSessionKey& key, int32_t error_code, const char* reason, const char* extend,
              int32_t mode) override;
  int ServerOperation4(const VNCSessionKey& key, int32_t argument) override;
  int ServerOperation5(intptr_t argument) override;
  void ServerOperation12(intptr_t first, intptr_t second) override;
  int ServerOperation6(intptr_t first, intptr_t second) override;
  void ServerOperation7(intptr_t argument) override;
  int Unsupported(intptr_t /*argument*/) override { return kRefused; }
  void ServerOperation8(intptr_t argument) override;
  void ServerOperation9(intptr_t argument) override;
  void SetExternalServer(bool enabled, uint16_t port) override;
  int SendInfo(const VNCSessionKey& key, const char* text, int32_t unused) override;
  int ServerOperation14(intptr_t argument) override;

 private:
  void OnPipeReady(const VNCSessionKey& key, Entry entry, PipeHandle& handle) override;
  bool HandOver(const VNCSessionKey& key, Entry entry, base::NativeSocket& socket);

  ServerCompanion companion_;
};

}  // namespace services
