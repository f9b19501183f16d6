#include "tests/lab/soak/busy_host.h"

#include <utility>

#include "tests/lab/items.h"
#include "tests/lab/prosody.h"
#include "tests/support/recording_host.h"

namespace lab {

BusyHost::BusyHost(Surroundings surroundings, std::string account, std::string resource,
                   Journal& journal, Listener listener)
    : surroundings_(std::move(surroundings)),
      account_(std::move(account)),
      resource_(std::move(resource)),
      journal_(journal),
      listener_(std::move(listener)),
      inbox_(NewFolder("inbox")) {
  query_ = CreateQueryInfo(this);
  ApplySettings();
  network_->GetSessionObjServer()->AttachObserver(this);
  files()->AttachObserver(this);
}

BusyHost::~BusyHost() {
  Destroy();
  DestroyQueryInfo(query_);
  std::filesystem::remove_all(inbox_);
}

void BusyHost::Destroy() {
  if (!destroyed_) destroyed_ = DestroyJNetWork(network_);
}

std::string BusyHost::jid() const { return Prosody::Jid(account_) + "/" + resource_; }

void BusyHost::ApplySettings() {
  const auto settings = test::RecordingHost::Settings(kServerName, surroundings_.xmpp_port);
  network_->SetNetSettings(&settings);
  network_->SetServerList({surroundings_.server_entry});
  network_->SetEventSink(this);
  network_->SetLogSink(this);
}

bool BusyHost::LogIn(int flags) {
  return network_->Login(Prosody::Jid(account_), Prosody::Password(account_), resource_,
                         JShow::kAvailable, flags) == 0;
}

bool BusyHost::Say(const std::string& to, const std::string& body) {
  const auto message = MakeRef<CMessageOperator>();
  message->m_to = to;
  message->m_body = body;
  return network_->PostCommand(JCommand::kMessage, 0, message.get(), 0) == 0;
}

bool BusyHost::AskForListing(const std::string& peer) {
  return query()->QueryFiles(surroundings_.item.c_str(), peer.c_str(), nullptr, 0, "") == 0;
}

std::string BusyHost::Offer(const std::string& peer) {
  const JFileRequest request = {.localPath = surroundings_.item};
  CJSessionId key;
  return files()->Send(peer.c_str(), &request, &key, nullptr) ? key.m_id : "";
}

void BusyHost::OnEvent(int event, int code, void* data) {
  if (event == JEvent::kState) return OnState(code);
  if (event == JEvent::kRoster) return journal_.Write("roster");
  if (event != JEvent::kMessage) return;
  const auto* message = static_cast<CMessageOperator*>(data);
  if (listener_) listener_(message->m_from, message->m_body);
  journal_.Write("message", message->m_body);
}

void BusyHost::OnState(int state) {
  if (state == JState::kClosed) return journal_.Write("closed");
  // An earlier log-out has detached it.
  network_->GetSessionObjServer()->AttachObserver(this);
  journal_.Write(state == JState::kOnline ? "online" : "logged-in");
}

void BusyHost::OnFailure(int failure, int /*code*/, void* /*data*/) {
  if (failure >= JFailure::kConnection) journal_.Write("failure", std::to_string(failure));
}

void BusyHost::OnSessionEvent(int code, void* data, int32_t* /*extra*/) {
  if (code == JSessionEvent::kFileTransfer) files_ = static_cast<IJFileTransfer*>(data);
  if (code == JSessionEvent::kMediaManage) media_ = static_cast<IJMediaManage*>(data);
  if (code == JSessionEvent::kStopped) journal_.Write("stopped");
}

int BusyHost::OnFileState(const CJSessionId& key, int state, int /*error*/, const char* /*note*/) {
  const std::filesystem::path folder = inbox_ / key.m_id;
  if (state == JFileState::kTransfer) return Note("accepted", key);
  if (state == JFileState::kOffer) {
    const JFileRequest request = {.savePath = folder / "item"};
    if (key.m_initiator != jid()) {
      std::filesystem::create_directory(folder);
      files()->Accept(&key, &request, nullptr);
    }
    return Note("offer", key);
  }
  files()->Stop(&key, nullptr);
  std::filesystem::remove_all(folder);
  if (state == JFileState::kComplete) Note("complete", key);
  return Note("ended", key);
}

int BusyHost::OnFileProgress(const CJSessionId& key, uint32_t, uint32_t, const std::string&,
                             uint32_t) {
  return Note("progress", key);
}

int BusyHost::OnFileDone(const CJSessionId& key, std::string path, int, int) {
  return Note(Hashes(path) == Hashes(surroundings_.item) ? "saved" : "damaged", key);
}

int BusyHost::OnFileStart(const CJSessionId& key, std::string, int, int) {
  return Note("started", key);
}

int BusyHost::OnNextFile(const CJSessionId& key, const std::string&) { return Note("entry", key); }

int BusyHost::Note(std::string_view topic, const CJSessionId& key) {
  journal_.Write(topic, key.m_id);
  return 0;
}

int BusyHost::OnQueryInfo(const char* /*id*/, const char* sender, int kind, void* data) {
  if (kind == JQueryKind::kListingPage) journal_.Write("page");
  if (kind != JQueryKind::kListingRequest) return 0;
  return query()->AnswerFiles(sender, static_cast<QueryListingRequest*>(data));
}

}  // namespace lab
