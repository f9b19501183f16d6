#include "tests/support/scripted_xmpp_server.h"

#include <chrono>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "base/net/byte_buffer.h"
#include "base/net/socket_server.h"
#include "tests/support/stream_splitter.h"

namespace test {
namespace {

constexpr char kStreamEnd[] = "</stream:stream>";
constexpr int kBacklog = 5;

}  // namespace

struct ScriptedXmppServer::Connection {
  std::unique_ptr<base::AsyncSocket> socket;
  LoginPlayer login;
  StreamSplitter splitter;
  base::ByteBuffer unsent;
  bool hanging_up = false;
};

ScriptedXmppServer::ScriptedXmppServer(base::Thread* thread)
    : own_thread_(thread ? nullptr : std::make_unique<base::Thread>()),
      thread_(thread ? thread : own_thread_.get()) {
  if (own_thread_) own_thread_->Start();
  thread_->Invoke([this] { Listen(); });
  if (address_.port() == 0) throw std::runtime_error("the scripted server cannot listen");
}

ScriptedXmppServer::~ScriptedXmppServer() {
  thread_->Invoke([this] {
    connection_.reset();
    listener_.reset();
  });
}

void ScriptedXmppServer::SetScript(const LoginScript& script) {
  thread_->Invoke([&] { script_ = script; });
}

void ScriptedXmppServer::AutoReply(std::string_view needle, std::string_view reply) {
  thread_->Invoke([&] {
    rules_.insert(rules_.begin(), {std::string(needle), std::string(reply)});
  });
}

void ScriptedXmppServer::ClearAutoReplies() {
  thread_->Invoke([this] { rules_.clear(); });
}

void ScriptedXmppServer::Send(std::string_view text) {
  thread_->Invoke([&] {
    if (!connection_) return;
    connection_->unsent.WriteString(text);
    Flush();
  });
}

void ScriptedXmppServer::Hangup() {
  thread_->Invoke([this] {
    if (!connection_) return;
    connection_->hanging_up = true;
    Flush();
  });
}

void ScriptedXmppServer::SetReading(bool reading) {
  thread_->Invoke([&] {
    reading_ = reading;
    if (connection_) Read();
  });
}

std::vector<std::string> ScriptedXmppServer::TakeStanzas() {
  const std::lock_guard lock(mutex_);
  std::deque<std::string> taken = std::exchange(stanzas_, {});
  return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

std::string ScriptedXmppServer::NextStanza(int wait_ms) {
  std::unique_lock lock(mutex_);
  const auto has_one = [this] { return !stanzas_.empty(); };
  if (!changed_.wait_for(lock, std::chrono::milliseconds(wait_ms), has_one)) return {};
  std::string stanza = std::move(stanzas_.front());
  stanzas_.pop_front();
  return stanza;
}

std::vector<std::string> ScriptedXmppServer::login_transcript() const {
  const std::lock_guard lock(mutex_);
  return login_transcript_;
}

bool ScriptedXmppServer::WaitForLoginPiece(std::string_view needle, int wait_ms) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] {
    return !login_transcript_.empty() && login_transcript_.back().find(needle) != std::string::npos;
  });
}

bool ScriptedXmppServer::connected() const {
  const std::lock_guard lock(mutex_);
  return connected_;
}

bool ScriptedXmppServer::WaitForDisconnect(int wait_ms) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(wait_ms),
                           [this] { return !connected_; });
}

void ScriptedXmppServer::Listen() {
  listener_ = thread_->socketserver()->CreateAsyncSocket(base::SocketType::kStream);
  if (!listener_ || listener_->Bind({base::kLoopbackIP, 0}) != 0) return;
  listener_->SignalReadEvent.Connect(this, [this](auto*) { Accept(); });
  if (listener_->Listen(kBacklog) == 0) address_ = listener_->GetLocalAddress();
}

void ScriptedXmppServer::Accept() {
  std::unique_ptr<base::AsyncSocket> socket = listener_->Accept(nullptr);
  if (!socket) return;
  socket->SignalReadEvent.Connect(this, [this](auto*) { Read(); });
  socket->SignalWriteEvent.Connect(this, [this](auto*) { Flush(); });
  socket->SignalCloseEvent.Connect(this, [this](auto*, int) { SetConnection(nullptr); });
  SetConnection(std::make_unique<Connection>(Connection{std::move(socket), LoginPlayer(script_)}));
}

void ScriptedXmppServer::Read() {
  if (!reading_) return;
  char buffer[16 * 1024];
  for (int count = 0; (count = connection_->socket->Recv(buffer, sizeof buffer)) > 0;) {
    for (std::string& piece : connection_->splitter.Feed({buffer, static_cast<size_t>(count)})) {
      OnPiece(std::move(piece));
    }
  }
  Flush();
}

void ScriptedXmppServer::OnPiece(std::string piece) {
  const std::optional<std::string> login_answer = connection_->login.Answer(piece);
  if (login_answer) {
    connection_->unsent.WriteString(*login_answer);
  } else if (piece == kStreamEnd) {
    connection_->unsent.WriteString(kStreamEnd);
    connection_->hanging_up = true;
  } else if (ApplyRules(piece)) {
    return;
  }

  const std::lock_guard lock(mutex_);
  if (login_answer) {
    login_transcript_.push_back(std::move(piece));
  } else {
    stanzas_.push_back(std::move(piece));
  }
  changed_.notify_all();
}

bool ScriptedXmppServer::ApplyRules(const std::string& stanza) {
  for (const Rule& rule : rules_) {
    if (stanza.find(rule.needle) == std::string::npos) continue;
    std::string reply = ReplaceAll(rule.reply, "$ID", AttributeOf(stanza, "id"));
    reply = ReplaceAll(std::move(reply), "$TO", AttributeOf(stanza, "to"));
    connection_->unsent.WriteString(ReplaceAll(std::move(reply), "$JID", connection_->login.jid()));
    return true;
  }
  return false;
}

void ScriptedXmppServer::Flush() {
  xmpp::SendBuffered(*connection_->socket, connection_->unsent);
  if (connection_->hanging_up && connection_->unsent.Length() == 0) SetConnection(nullptr);
}

void ScriptedXmppServer::SetConnection(std::unique_ptr<Connection> connection) {
  connection_ = std::move(connection);
  const std::lock_guard lock(mutex_);
  connected_ = connection_ != nullptr;
  if (connected_) login_transcript_.clear();
  changed_.notify_all();
}

}  // namespace test
