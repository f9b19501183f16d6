// Commands:
//   say JID TEXT
//
// Reports:
//   message FROM TEXT

#include "tests/peer/family.h"

namespace peer {
namespace {

class ChatFamily : public Family {
 public:
  explicit ChatFamily(IJNetWork* network) : network_(network) {}

  Commands commands() override {
    return {{"say", [this](const Arguments& words) { return Send(words); }}};
  }

  void OnEvent(int event, int, void* data) override {
    if (event != JEvent::kMessage) return;
    const auto* message = static_cast<CMessageOperator*>(data);
    Say({"message", message->m_from, message->m_body});
  }

 private:
  std::string Send(const Arguments& words) {
    const auto message = MakeRef<CMessageOperator>();
    message->m_to = words[0];
    message->m_body = words[1];
    return Result(network_->PostCommand(JCommand::kMessage, 0, message.get(), 0) == 0);
  }

  IJNetWork* const network_;
};

}  // namespace

std::unique_ptr<Family> MakeChatFamily(IJNetWork* network) {
  return std::make_unique<ChatFamily>(network);
}

}  // namespace peer
