// Commands, where KEY names a transfer, and is the same word on both sides:
//   send FULL_JID PATH [NOTE]                 the result is the KEY, or "refused"
//   accept KEY SAVE_PATH [ITEM_PATH [NOTE]]
//   decline KEY [NOTE]
//   cancel KEY [NOTE]
//   stop KEY [NOTE]
//
// Reports:
//   offer KEY FROM NAME file|image|folder SIZE NOTE    on the receiving side
//   accepted KEY NOTE
//   started KEY PATH
//   entry KEY NAME
//   progress KEY DONE TOTAL NAME SPEED
//   saved KEY PATH
//   ended KEY complete|local-cancel|remote-cancel|failure ERROR NOTE

#include "tests/peer/family.h"

namespace peer {
namespace {

constexpr const char* kItemKinds[] = {"file", "image", "folder"};
constexpr const char* kStates[] = {"offer",        "transfer",      "complete",
                                   "local-cancel", "remote-cancel", "failure"};
constexpr const char* kErrors[] = {"none",    "transfer", "no-path",  "response",
                                   "network", "file",     "disk-full"};

std::string WordOf(const CJSessionId& key) { return key.m_id + ':' + key.m_initiator; }

CJSessionId KeyOf(const std::string& word) {
  const size_t colon = word.find(':');
  return {word.substr(0, colon), word.substr(colon + 1)};
}

class FileFamily : public Family, public ISessionObjObserver, public IJFileTransferObserver {
 public:
  explicit FileFamily(IJNetWork* network) : sessions_(network->GetSessionObjServer()) {
    sessions_->AttachObserver(this);
    transfers_->AttachObserver(this);
  }

  ~FileFamily() override {
    transfers_->DetachObserver(this);
    sessions_->DetachObserver(this);
  }

  Commands commands() override {
    return {
        {"send", [this](const Arguments& words) { return Send(words); }},
        {"accept", [this](const Arguments& words) { return Accept(words); }},
        {"decline", [this](const Arguments& words) { return Decline(words); }},
        {"cancel", [this](const Arguments& words) { return Cancel(words); }},
        {"stop", [this](const Arguments& words) { return Stop(words); }},
    };
  }

  // A log-out detaches the session observers.
  void OnEvent(int event, int code, void*) override {
    if (event == JEvent::kState && code != JState::kClosed) sessions_->AttachObserver(this);
  }

 private:
  std::string Send(const Arguments& words) {
    const JFileRequest request = {.localPath = words[1]};
    CJSessionId key;
    const bool sent = transfers_->Send(words.OrNull(0), &request, &key, words.OrNull(2));
    return sent ? WordOf(key) : Result(false);
  }

  std::string Accept(const Arguments& words) {
    const CJSessionId key = KeyOf(words[0]);
    const JFileRequest request = {.savePath = words[1], .itemPath = words[2]};
    return Result(transfers_->Accept(&key, &request, words.OrNull(3)));
  }

  std::string Decline(const Arguments& words) {
    const CJSessionId key = KeyOf(words[0]);
    return Result(transfers_->Decline(&key, words.OrNull(1)));
  }

  std::string Cancel(const Arguments& words) {
    const CJSessionId key = KeyOf(words[0]);
    return Result(transfers_->Cancel(&key, 0, words.OrNull(1), nullptr));
  }

  std::string Stop(const Arguments& words) {
    const CJSessionId key = KeyOf(words[0]);
    transfers_->Stop(&key, words.OrNull(1));
    return Result(true);
  }

  void OnSessionEvent(int code, void* data, int32_t*) override {
    if (code == JSessionEvent::kFileTransfer && !transfers_) {
      transfers_ = static_cast<IJFileTransfer*>(data);
    }
    if (code != JSessionEvent::kFileState) return;
    const auto* offer = static_cast<CSessionOperator*>(data);
    if (!offer->GetFileItem()) return;
    const CJFileItem::Item* item = offer->GetFileItem()->At(0);
    Say({"offer", WordOf(offer->m_jsessionId), offer->m_from, item->name, kItemKinds[item->kind],
         std::to_string(item->size), offer->m_param});
  }

  int OnFileState(const CJSessionId& key, int state, int error, const char* note) override {
    // Only a session observer is told what is on offer.
    if (state == JFileState::kOffer) return 1;
    if (!note) note = "";
    if (state == JFileState::kTransfer) return Report({"accepted", WordOf(key), note});
    return Report({"ended", WordOf(key), kStates[state], kErrors[error], note});
  }

  int OnFileProgress(const CJSessionId& key, uint32_t done, uint32_t total, const std::string& name,
                     uint32_t bytes_per_second) override {
    return Report({"progress", WordOf(key), std::to_string(done), std::to_string(total), name,
                   std::to_string(bytes_per_second)});
  }

  int OnFileDone(const CJSessionId& key, std::string path, int, int) override {
    return Report({"saved", WordOf(key), path});
  }

  int OnFileStart(const CJSessionId& key, std::string path, int, int) override {
    return Report({"started", WordOf(key), path});
  }

  int OnNextFile(const CJSessionId& key, const std::string& name) override {
    return Report({"entry", WordOf(key), name});
  }

  // Gives the result by which an observer takes an event.
  static int Report(const Words& words) {
    Say(words);
    return 0;
  }

  ISessionObjServer* const sessions_;
  IJFileTransfer* transfers_ = nullptr;
};

}  // namespace

std::unique_ptr<Family> MakeFileFamily(IJNetWork* network) {
  return std::make_unique<FileFamily>(network);
}

}  // namespace peer
