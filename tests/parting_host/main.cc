// A host that loads the library at run time, goes online, and then parts with it in one of three
// ways. Its status is 0 if all went well.
//
//   parting_host SERVER JID PASSWORD return|end-process|unload

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "tests/parting_host/platform.h"
#include "vorkatel/network.h"

namespace parting {
namespace {

constexpr int kXmppPort = 5222;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::cerr << "parting_host: not so: " << what << std::endl;
  std::_Exit(EXIT_FAILURE);
}

class Host final : public IJNetWorkEvent {
 public:
  ~Host() {
    Require(!network_ || network_->GetState() == JState::kClosed,
            "the library falls silent before a static receiver is destroyed");
  }

  void Load(const char* program) {
    library_ = LoadLibraryBeside(program);
    Require(library_, "the library loads");
  }

  void GoOnline(const std::string& server, const std::string& jid, const std::string& password) {
    network_ = Find<decltype(CreateJNetWork)>("CreateJNetWork")();
    network_->SetEventSink(this);
    tagJNetSettings settings = {};
    server.copy(settings.serverHost, sizeof settings.serverHost - 1);
    settings.serverPort = kXmppPort;
    network_->SetNetSettings(&settings);
    network_->Login(jid, password, "parting", JShow::kAvailable, JLoginFlag::kPlain);
    while (network_->GetState() != JState::kOnline) {
      Require(network_->GetState() != JState::kClosed, "the log-in succeeds");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void DestroyAndUnload() {
    Require(Find<decltype(DestroyJNetWork)>("DestroyJNetWork")(network_), "the object goes");
    network_ = nullptr;
    Require(Unload(library_), "the library unloads");
  }

 private:
  template <typename Function>
  Function* Find(const char* name) {
    return reinterpret_cast<Function*>(FindSymbol(library_, name));
  }

  void OnEvent(int, int, void*) override {}
  void OnFailure(int, int, void*) override {}

  void* library_ = nullptr;
  IJNetWork* network_ = nullptr;
} host;

}  // namespace
}  // namespace parting

int main(int argc, char** argv) {
  using parting::host;
  if (argc != 5) return EXIT_FAILURE;
  const std::string way = argv[4];
  // Without any object, and below after a whole session: either way it must be as good as new.
  host.Load(argv[0]);
  host.DestroyAndUnload();
  for (int round = 0; round < 2; ++round) {
    host.Load(argv[0]);
    host.GoOnline(argv[1], argv[2], argv[3]);
    if (way == "return") break;
    if (way == "end-process") parting::EndProcess();
    host.DestroyAndUnload();
  }
  return EXIT_SUCCESS;
}
