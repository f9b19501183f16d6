#include <cstdlib>
#include <iostream>
#include <mutex>
#include <vector>

#include "tests/peer/family.h"

namespace peer {
namespace {

constexpr std::unique_ptr<Family> (*kFamilies[])(IJNetWork*) = {
    MakeChatFamily,
    MakeFileFamily,
    MakeQueryFamily,
    MakeDesktopFamily,
    // Last, so that every other family has heard of a state by the time it is reported.
    MakeLoginFamily,
};

class Host final : public IJNetWorkEvent {
 public:
  Host() : network_(CreateJNetWork()) {
    for (const auto make : kFamilies) {
      families_.push_back(make(network_));
      commands_.merge(families_.back()->commands());
    }
    network_->SetEventSink(this);
  }

  ~Host() {
    network_->SetEventSink(nullptr);
    families_.clear();
    DestroyJNetWork(network_);
  }

  // False for an unknown command.
  bool Run(const Words& words) {
    const auto command = commands_.find(words.front());
    if (command == commands_.end()) return false;
    Say({kAnswer, command->second(Arguments(Words(words.begin() + 1, words.end())))});
    return true;
  }

 private:
  void OnEvent(int event, int code, void* data) override {
    for (const auto& family : families_) family->OnEvent(event, code, data);
  }
  void OnFailure(int failure, int code, void* data) override {
    for (const auto& family : families_) family->OnFailure(failure, code, data);
  }

  IJNetWork* const network_;
  std::vector<std::unique_ptr<Family>> families_;
  Commands commands_;
};

}  // namespace

void Say(const Words& words) {
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  std::cout << JoinWords(words) << std::endl;
}

}  // namespace peer

int main() {
  // Reading would otherwise flush the output, without its lock.
  std::cin.tie(nullptr);
  peer::Host host;
  for (std::string line; std::getline(std::cin, line);) {
    if (host.Run(peer::SplitWords(line))) continue;
    peer::Say({"unknown-command", line});
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
