#include "tests/support/logged_in_client.h"

#include <stdexcept>
#include <utility>

#include "tests/support/login_script.h"
#include "tests/support/stream_splitter.h"

namespace test {

// Answers the log-in by itself, and hands all later output to its owner.
class LoggedInClient::Socket : public xmpp::AsyncSocket {
 public:
  explicit Socket(LoggedInClient* owner) : owner_(owner) {}

  State state() const override { return State::kOpen; }
  int error() const override { return 0; }
  int GetError() const override { return 0; }
  bool Close() override { return true; }
  bool StartTls(const std::string& /*domain*/) override { return false; }

  bool Connect(const base::SocketAddress& /*address*/) override {
    owner_->simulation_->thread()->Post(&events_, [this] { SignalConnected(); });
    return true;
  }

  bool Read(std::span<char> buffer, size_t* count) override {
    *count = input_.copy(buffer.data(), buffer.size(), read_);
    read_ += *count;
    if (read_ == input_.size()) input_.erase(0, std::exchange(read_, 0));
    return *count > 0;
  }

  bool Write(std::string_view bytes) override {
    for (std::string& piece : splitter_.Feed(bytes)) {
      if (const std::optional<std::string> answer = login_.Answer(piece)) {
        Deliver(*answer);
      } else {
        owner_->OnStanzaSent(std::move(piece));
      }
    }
    return true;
  }

  void Deliver(std::string_view text) {
    input_ += text;
    owner_->simulation_->thread()->Post(&events_, [this] { SignalRead(); });
  }

 private:
  LoggedInClient* const owner_;
  LoginPlayer login_;
  StreamSplitter splitter_;
  std::string input_;
  size_t read_ = 0;
  base::MessageHandler events_;
};

LoggedInClient::LoggedInClient(Simulation* simulation, std::string_view jid)
    : simulation_(simulation), jid_(jid), pump_(simulation->thread(), nullptr) {
  auto socket = std::make_unique<Socket>(this);
  socket_ = socket.get();
  pump_.Login({.user = jid_.Node(), .host = jid_.Domain(), .resource = jid_.Resource()},
              std::move(socket));
  simulation_->RunFor(0);
  if (!client() || client()->FullJid() != jid_) {
    throw std::logic_error("could not log in as " + std::string(jid));
  }
}

LoggedInClient::~LoggedInClient() = default;

void LoggedInClient::Receive(std::string_view text) {
  simulation_->RunFor(0);
  if (client()) socket_->Deliver(text);
  simulation_->RunFor(0);
}

std::vector<std::string> LoggedInClient::TakeSent() {
  simulation_->RunFor(0);
  return std::exchange(sent_, {});
}

void LoggedInClient::LinkWith(LoggedInClient* other, int delay_ms) {
  links_.push_back({other, delay_ms});
  other->links_.push_back({this, delay_ms});
}

void LoggedInClient::OnStanzaSent(std::string stanza) {
  const xmpp::Jid to(AttributeOf(stanza, "to"));
  for (const Link& link : links_) {
    if (!to.BareEquals(link.peer->jid_)) continue;
    std::string stamped = stanza;
    if (AttributeOf(stanza, "from").empty()) {
      stamped.insert(stamped.find(' '), " from=\"" + jid_.Str() + '"');
    }
    simulation_->thread()->PostDelayed(link.delay_ms, &deliveries_, [peer = link.peer, stamped] {
      if (peer->client()) peer->socket_->Deliver(stamped);
    });
  }
  sent_.push_back(std::move(stanza));
}

}  // namespace test
