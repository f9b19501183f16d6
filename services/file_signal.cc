#include "services/file_signal.h"

#include <optional>
#include <string>

#include "base/text/utf.h"
#include "services/results.h"
#include "session/fileshare/fileshare.h"

namespace services {
namespace {

using p2p::SessionID;

constexpr struct {
  p2p::FileShareState state;
  int kind;
  int action;
} kStateReports[] = {
    {p2p::FS_OFFER, JFileState::kOffer, JSessionAction::kOffer},
    {p2p::FS_TRANSFER, JFileState::kTransfer, JSessionAction::kAccept},
    {p2p::FS_COMPLETE, JFileState::kComplete, JSessionAction::kEnd},
    {p2p::FS_LOCAL_CANCEL, JFileState::kLocalCancel, JSessionAction::kDecline},
    {p2p::FS_REMOTE_CANCEL, JFileState::kRemoteCancel, JSessionAction::kDecline},
    {p2p::FS_FAILURE, JFileState::kFailure, JSessionAction::kAbort},
};

std::optional<std::string> NoteFor(const p2p::FileShareSession& share, p2p::FileShareState state) {
  // A failure has a note only where it names what is missing.
  if (state == p2p::FS_FAILURE && share.note().empty()) return std::nullopt;
  if (state != p2p::FS_TRANSFER) return share.note();
  std::string note = share.GetPeerNote();
  if (note.empty()) return std::nullopt;
  return note;
}

// An entry of a folder has the name that the sender's disk gives it, which need not be UTF-8, as
// the host is promised. The file keeps that name on our disk all the same. Names in the offer and
// notes come in stanzas, which are UTF-8 or end the stream.
std::string AsText(const std::string& name) {
  return base::IsValidUtf8(name) ? name : base::ToUtf8(base::ToUtf16(name));
}

void ListItems(const p2p::FileShareManifest& manifest, CJFileItem* list) {
  for (const p2p::FileShareManifest::Item& offered : manifest.items()) {
    CJFileItem::Item item;
    item.name = offered.name;
    item.kind = offered.type;
    item.size = offered.size;
    item.width = offered.width;
    item.height = offered.height;
    list->Add(item);
  }
}

}  // namespace

template <typename Operation, typename... Args>
bool CFileSignal::Offer(Operation operation, const SessionID& id, const Args&... args) const {
  const CJSessionId key(id.id, id.initiator);
  return observers_.Offer([&](IJFileTransferObserver& observer) {
    return (observer.*operation)(key, args...) == kTaken;
  });
}

void CFileSignal::Follow(p2p::FileTrans* engine) {
  const auto forward = [this](auto& signal, auto operation) {
    signal.Connect(this,
                   [this, operation](const auto&... args) { this->Offer(operation, args...); });
  };
  engine->SignalShareState.Connect(
      this, [this, engine](const SessionID& id, p2p::FileShareState state, int error) {
        if (const auto* share = engine->FindShareSession(id)) OnShareState(*share, state, error);
      });
  engine->SignalShareProgress.Connect(
      this, [this](const SessionID& id, uint32_t done, uint32_t total, const std::string& name,
                   uint32_t speed) {
        Offer(&IJFileTransferObserver::OnFileProgress, id, done, total, AsText(name), speed);
      });
  engine->SignalShareNextFile.Connect(this, [this](const SessionID& id, const std::string& name) {
    Offer(&IJFileTransferObserver::OnNextFile, id, AsText(name));
  });
  forward(engine->SignalShareFileDone, &IJFileTransferObserver::OnFileDone);
  forward(engine->SignalShareFileStart, &IJFileTransferObserver::OnFileStart);
}

void CFileSignal::OnShareState(const p2p::FileShareSession& share, p2p::FileShareState state,
                               int error) {
  const SessionID& id = share.id();
  int action = JSessionAction::kEnd;
  for (const auto& row : kStateReports) {
    if (row.state != state) continue;
    const std::optional<std::string> note = NoteFor(share, state);
    const char* const text = note ? note->c_str() : nullptr;
    if (Offer(&IJFileTransferObserver::OnFileState, id, row.kind, error, text)) return;
    action = row.action;
  }

  const auto report = session_observers_->MakeReport({id.id, id.initiator}, share.GetJid().Str());
  report->m_action = action;
  report->m_sessionType = SSessionBase::kFileTransfer;
  report->m_param = share.note();
  if (!share.IsSender() && share.GetManifest()) {
    ListItems(*share.GetManifest(), report->CreateFileItem());
  }
  session_observers_->NotifyOuterSessionSubject(JSessionEvent::kFileState, report.get());
}

}  // namespace services
