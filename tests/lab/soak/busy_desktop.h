// The desktop side of a busy host, one to a process at a time. It accepts every request, and as the
// companion on each tunnel it sends known bytes, reads as many and closes. Any thread may call it.
//
// Topics for the journal:
//   tunnel-request KEY, tunnel-accepted KEY, tunnel-window KEY, tunnel-ready KEY, tunnel-info KEY
//   tunnel-ended KEY                     once from each manager
//   tunnel-whole KEY                     on the companion's thread, not in a callback

#pragma once

#include <future>
#include <list>
#include <mutex>
#include <string>

#include "tests/lab/soak/journal.h"
#include "tests/support/companion_desk.h"
#include "vorkatel/desktop.h"

namespace lab {

class BusyDesktop {
 public:
  explicit BusyDesktop(Journal& journal);
  // Waits until every tunnel's socket has ended.
  ~BusyDesktop();

  IVNCServerMgr* server() const { return server_; }
  IVNCViewerMgr* viewer() const { return viewer_; }

  bool Init(const std::string& own_jid);
  void UnInit();

  // The key is empty when the library refuses.
  VNCSessionKey Show(const std::string& peer);
  VNCSessionKey View(const std::string& peer);

 private:
  template <typename Manager>
  class Sink final : public IVNCManagerSink {
   public:
    Sink(BusyDesktop* desktop, Manager* manager) : desktop_(desktop), manager_(manager) {}
    int OnEvent(const VNCSessionKey* key, int event, void* data) override;

   private:
    BusyDesktop* const desktop_;
    Manager* const manager_;
  };

  void StartTraffic(const std::string& key);

  Journal& journal_;
  test::CompanionDesk desk_;
  IVNCServerMgr* const server_ = CreateVNCServerManage();
  IVNCViewerMgr* const viewer_ = CreateVNCViewerManager();
  Sink<IVNCServerMgr> server_sink_{this, server_};
  Sink<IVNCViewerMgr> viewer_sink_{this, viewer_};

  std::mutex mutex_;
  std::list<std::future<void>> traffic_;
};

}  // namespace lab
