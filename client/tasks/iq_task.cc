#include "client/tasks/iq_task.h"

#include <utility>

#include "client/compose/account_iq.h"
#include "client/compose/fields.h"
#include "client/compose/room_iq.h"
#include "client/tasks/stanza_id.h"
#include "vorkatel/events.h"
#include "xmpp/constants.h"
#include "xmpp/sender.h"

namespace client {
namespace {

using base::Task;
using xmpp::XmlElement;

constexpr std::nullopt_t kUnreported = std::nullopt;
constexpr bool kSilent = false;

struct Rules {
  IqKind kind;
  std::optional<int> timeout_code;
  Task::State without_data = Task::kError;  // What follows when there is nothing to send.
  bool signals_answer = true;
  // Whether the answer to the request that goes out again after the time-out is awaited. The log-in
  // counts on the roster, which the server may only be slow to send.
  bool awaits_second_answer = false;
};

constexpr Rules kRules[] = {
    {IqKind::kRoster, JTimeout::kRoster, Task::kError, true, /*awaits_second_answer=*/true},
    {IqKind::kAddContact, kUnreported},
    {IqKind::kRemoveContact, kUnreported},
    {IqKind::kUpdateContact, kUnreported},
    {IqKind::kDeleteRosterGroup, kUnreported, Task::kResponse, kSilent},
    {IqKind::kRenameRosterGroup, kUnreported, Task::kResponse, kSilent},

    {IqKind::kVCard, JTimeout::kVCard},
    {IqKind::kPublishVCard, JTimeout::kPublishVCard},
    {IqKind::kPublishVCardTo, kUnreported},
    {IqKind::kReadStorage, JTimeout::kReadStorage},
    {IqKind::kWriteStorage, JTimeout::kWriteStorage},
    {IqKind::kPrivacyLists, JTimeout::kPrivacyLists},
    {IqKind::kBlockList, JTimeout::kBlockList},
    {IqKind::kFindUser, JTimeout::kFindUser, Task::kDone},
    {IqKind::kUserTypes, kUnreported},
    {IqKind::kUserInfo, JTimeout::kUserInfo},

    {IqKind::kRoomForm, JTimeout::kRoomForm},
    {IqKind::kRoomSubmit, JTimeout::kRoomSubmit},
    {IqKind::kKick, kUnreported},
    {IqKind::kRoomInfo, kUnreported},

    {IqKind::kMemberRank, JTimeout::kMemberRank, Task::kDone},
    {IqKind::kRemoveMember, JTimeout::kRemoveMember, Task::kDone},
    {IqKind::kMemberVoice, JTimeout::kMemberVoice, Task::kDone},
    {IqKind::kDestroyGroup, JTimeout::kDestroyGroup, Task::kDone},
    {IqKind::kGroupProperty, kUnreported, Task::kError, kSilent},
};

Rules RulesOf(IqKind kind) {
  for (const Rules& rules : kRules) {
    if (rules.kind == kind) return rules;
  }
  return {kind, kUnreported, Task::kResponse, kSilent};
}

// For the requests whose object is optional: a new one stands in for it.
template <typename Data>
XmlElement ComposeFromOptional(const CProtocolInfo* data,
                               XmlElement (*compose)(const Data&, std::string_view),
                               std::string_view id) {
  const auto* object = dynamic_cast<const Data*>(data);
  return object ? compose(*object, id) : compose(Data(), id);
}

}  // namespace

CJIqTask::CJIqTask(Task* parent, IqKind kind)
    : XmppTask(parent, xmpp::HandlerLevel::kSingle), kind_(kind) {}

CJIqTask::CJIqTask(Task* parent, xmpp::HandlerLevel level) : XmppTask(parent, level), kind_() {}

std::optional<XmlElement> CJIqTask::ComposeRequest() const {
  const std::string id = ShortStanzaId(*this);
  const CProtocolInfo* const data = data_.get();
  switch (kind_) {
    case IqKind::kRoster:
      return ComposeRosterRequest(id);
    case IqKind::kAddContact:
    case IqKind::kRemoveContact:
    case IqKind::kUpdateContact:
      return ComposeFromOptional(data, ComposeRosterChange, id);
    case IqKind::kDeleteRosterGroup:
      return ComposeFrom(data, ComposeGroupDeletion, id);
    case IqKind::kRenameRosterGroup:
      return ComposeFrom(data, ComposeGroupRenaming, id);

    case IqKind::kVCard:
      return ComposeFromOptional(data, ComposeVCardRequest, id);
    case IqKind::kPublishVCard:
    case IqKind::kPublishVCardTo:
      // Only our own server has the picture already.
      return ComposeFrom(data, ComposeVCardPublication, id, vcard_recipient_,
                         /*with_unchanged_picture=*/kind_ == IqKind::kPublishVCardTo);
    case IqKind::kReadStorage:
      return ComposeStorageRead(id);
    case IqKind::kWriteStorage:
      return ComposeFrom(data, ComposeStorageWrite, id);
    case IqKind::kPrivacyLists:
      return ComposePrivacyRequest(id);
    case IqKind::kBlockList:
      return ComposeFrom(data, ComposeBlockList, id, OwnJid(*this).Str());
    case IqKind::kFindUser:
      return ComposeFrom(data, ComposeUserSearch, id);
    case IqKind::kUserTypes:
      return ComposeFromOptional(data, ComposeUserTypesRequest, id);
    case IqKind::kUserInfo:
      return ComposeFrom(data, ComposeUserInfoRequest, id);

    case IqKind::kRoomForm:
      return ComposeFrom(data, ComposeRoomFormRequest, id);
    case IqKind::kRoomSubmit:
      return ComposeFrom(data, ComposeRoomConfiguration, id);
    case IqKind::kKick:
      return ComposeFrom(data, ComposeKick, id);
    case IqKind::kRoomInfo:
      return ComposeFrom(data, ComposeRoomInfoRequest, id);

    case IqKind::kMemberRank:
      return ComposeFrom(data, ComposeMemberRank, id);
    case IqKind::kRemoveMember:
      return ComposeFrom(data, ComposeMemberRemoval, id);
    case IqKind::kMemberVoice:
      return ComposeFrom(data, ComposeMemberVoice, id);
    case IqKind::kDestroyGroup:
      return ComposeFrom(data, ComposeGroupDestruction, id);
    case IqKind::kGroupProperty:
      return ComposeFrom(data, ComposeGroupProperty, id);
    default:
      return std::nullopt;
  }
}

int CJIqTask::ProcessStart() {
  const std::optional<XmlElement> request = ComposeRequest();
  return request ? SendRequest(*request) : RulesOf(kind_).without_data;
}

int CJIqTask::SendRequest(const XmlElement& request) {
  request_id_ = request.Attr(xmpp::QN_ID);
  addressee_ = request.Attr(xmpp::QN_TO);
  return SendStanza(request) == xmpp::XmppResult::kOk ? kResponse : kError;
}

bool CJIqTask::HandleStanza(const XmlElement& stanza) {
  if (stanza.Name() != xmpp::QN_IQ || answered_ || request_id_.empty()) return false;
  if (stanza.Attr(xmpp::QN_ID) != request_id_) return false;
  // Ids are easy to guess.
  if (!xmpp::IsFromAddressee(stanza, addressee_, OwnJid(*this))) return false;
  const std::optional<IqStatus> status = IqStatusOf(stanza);
  if (!status) return false;

  if (OnAnswer(stanza, *status)) {
    answered_ = true;
    // However long the host took over the answer, the request has not timed out.
    SuspendTimeout();
    Wake();
  }
  return true;
}

bool CJIqTask::OnAnswer(const XmlElement& answer, IqStatus status) {
  const XmlElement* payload = &answer;
  if (kind_ == IqKind::kRoster) {
    payload = answer.FirstNamed(xmpp::QN_ROSTER_QUERY);
    // A refusal need not repeat the query.
    if (!payload && status == IqStatus::kError) payload = &answer;
  }
  if (!payload) return false;
  if (RulesOf(kind_).signals_answer) SignalResult(*payload, kind_, status, data_.get());
  return true;
}

int CJIqTask::OnTimeout() {
  // The request has gone out again, and has been reported as late already.
  if (std::exchange(timed_out_, true)) return kDone;
  answered_ = !RulesOf(kind_).awaits_second_answer;
  const bool reads_data = kind_ != IqKind::kReadStorage && kind_ != IqKind::kPrivacyLists;
  if (const std::optional<int> code = RulesOf(kind_).timeout_code) {
    SignalFailure(*code, reads_data ? data_.get() : nullptr);
  }
  return kInit;
}

}  // namespace client
