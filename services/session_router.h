// The host's ISession: it hands a request about a session to the file side or the media side. The
// session core owns it, and any thread may call it.

#pragma once

#include <atomic>

#include "vorkatel/file_transfer.h"
#include "vorkatel/media.h"
#include "vorkatel/network.h"
#include "vorkatel/session.h"

namespace services {

class CSessionCorp final : public ISession {
 public:
  explicit CSessionCorp(IJNetWork* network) : network_(network) {}

  // All three are borrowed for as long as the router lives, even after null has taken their place.
  void SetNetwork(IJNetWork* network) { network_ = network; }
  void SetSinks(IJFileTransfer* files, IJMediaManage* media);

  bool SetHandle(void* handle) override;
  int Request(CSessionOperator* request) override;
  int GetResult(int /*code*/) override { return 0; }
  void Clear() override {}

 private:
  std::atomic<IJNetWork*> network_;
  std::atomic<void*> handle_ = nullptr;
  std::atomic<IJFileTransfer*> files_ = nullptr;
  std::atomic<IJMediaManage*> media_ = nullptr;
};

}  // namespace services
