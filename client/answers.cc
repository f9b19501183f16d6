/*
 * Looks up the kind and status of an incoming iq in a constant table and runs the handler found
 * there, provided the network object is logged in. Most handlers are instances of Succeed or Fail,
 * which pair an event or failure number with a function that supplies the data: none, the waiting
 * request, or something parsed from the element. The others also move the network object on, by
 * completing the log-in or by carrying a new room through its set-up. For such a room, the answer
 * to the form request submits the configuration, and the answer to that takes the room off the
 * network's list and reports it.
 */
#include "client/answers.h"

#include <cstdint>

#include "client/commands.h"
#include "client/constants.h"
#include "client/msg_notifier.h"
#include "client/network.h"
#include "client/parse/account.h"
#include "client/parse/room_iq.h"
#include "client/parse/roster.h"
#include "client/parse/vcard.h"
#include "vorkatel/events.h"

namespace client {
namespace {

using xmpp::XmlElement;

// Everything here is borrowed for the length of one handler call. The request may be null, as it
// is when no task waited.
struct Answer {
  CJNetWork& network;
  const XmlElement& element;
  CProtocolInfo* request;
};

using Handler = void (*)(const Answer&);

// Where the data of a report comes from.

RefPtr<CProtocolInfo> Nothing(const Answer& /*answer*/) { return nullptr; }

RefPtr<CProtocolInfo> Request(const Answer& answer) { return RefPtr(answer.request); }

// Wraps a parser that needs nothing but the element. As a template argument it becomes a plain
// function, which lets the table below stay constant.
template <auto parse>
RefPtr<CProtocolInfo> Parsed(const Answer& answer) {
  return parse(answer.element);
}

RefPtr<CProtocolInfo> VCard(const Answer& answer) {
  std::string own_jid;
  answer.network.GetJid(own_jid);
  return ParseVCard(answer.element, own_jid);
}

// Handlers.

template <int event, auto data = Nothing>
void Succeed(const Answer& answer) {
  // The temporary reference lives until the end of this statement, so the raw pointer is good
  // throughout the call. After that, the object lasts only as long as somebody else holds it.
  answer.network.Report(event, 0, data(answer).get());
}

template <int failure, auto data = Nothing>
void Fail(const Answer& answer) {
  answer.network.ReportFailure(failure, 0, data(answer).get());
}

template <CRosterItemOperator::Mode mode>
void OnRoster(const Answer& answer) {
  CJNetWork& network = answer.network;
  const auto roster = ParseRoster(answer.element, mode, network.notifier());
  // The host gets the roster before the log-in completes. This runs for pushes as well as for the
  // full roster, so CompleteLogin may be called more than once.
  network.Report(JEvent::kRoster, network.GetState(), roster.get());
  network.CompleteLogin();
}

void OnRosterRefused(const Answer& answer) {
  Fail<JFailure::kRoster>(answer);
  answer.network.CompleteLogin();
}

void OnContactRefused(const Answer& answer) {
  const intptr_t reason = ParseContactRefusal(answer.element);
  // The data pointer carries a number here and not an object, so it must not be dereferenced or
  // counted as a reference.
  answer.network.ReportFailure(JFailure::kAddContact, 0, reinterpret_cast<void*>(reason));
}

void OnVCard(const Answer& answer) {
  // A result without a vCard element is dropped, with neither an event nor a failure.
  if (answer.element.FirstNamed(xmpp::QN_VCARD)) Succeed<JEvent::kVCard, VCard>(answer);
}

// Serves results and errors alike, because it reads just the sender and not the form. The name
// comes from the entry that EnterRoom stored under the room's JID; a room without an entry is
// ignored.
void OnRoomForm(const Answer& answer) {
  const std::string& room_jid = answer.element.Attr(xmpp::QN_FROM);
  const auto room = answer.network.rooms().find(room_jid);
  if (room == answer.network.rooms().end()) return;
  const auto configuration = MakeRef<CRoomCfgOperator>();
  configuration->m_roomJid = room_jid;
  configuration->m_roomName = room->second->m_roomName;
  SubmitRoomConfiguration(answer.network, *configuration);
}

void OnRoomConfigured(const Answer& answer) {
  // Extracting the entry makes a repeated answer find nothing, so the creation is reported once.
  // The extracted node keeps the stored room alive while its fields are copied.
  const auto entry = answer.network.rooms().extract(answer.element.Attr(xmpp::QN_FROM));
  if (!entry) return;
  const auto room = MakeRef<CRoomBaseInfo>();
  room->m_roomJid = entry.mapped()->m_roomJid;
  room->m_roomName = entry.mapped()->m_roomName;
  room->m_extra = entry.mapped()->m_extra;
  answer.network.Report(JEvent::kRoomCreated, 0, room.get());
}

// Null stands for "report nothing".
struct Outcomes {
  IqKind kind;
  Handler on_result;
  Handler on_error;
  Handler on_push = nullptr;
};

// A kind without a row, such as kRenameRosterGroup, reports nothing. Where a push shares a row
// with answers, as for kBlockList, its data has to come from the element, since no request stands
// behind it.
constexpr Outcomes kOutcomes[] = {
    {IqKind::kRosterPush, nullptr, Fail<JFailure::kRoster>, OnRoster<CRosterItemOperator::kPushed>},
    {IqKind::kRoster, OnRoster<CRosterItemOperator::kComplete>, OnRosterRefused},
    {IqKind::kAddContact, Succeed<JEvent::kAddContact>, OnContactRefused},
    {IqKind::kRemoveContact, Succeed<JEvent::kRemoveContact>, Fail<JFailure::kRemoveContact>},
    {IqKind::kUpdateContact, Succeed<JEvent::kUpdateContact>, Fail<JFailure::kUpdateContact>},

    {IqKind::kVCard, OnVCard, Fail<JFailure::kVCard, VCard>},
    {IqKind::kPublishVCard, Succeed<JEvent::kPublishVCard>, Fail<JFailure::kPublishVCard>},
    {IqKind::kReadStorage, Succeed<JEvent::kReadStorage, Parsed<ParseStorage>>,
     Fail<JFailure::kReadStorage>},
    {IqKind::kWriteStorage, Succeed<JEvent::kWriteStorage, Request>,
     Fail<JFailure::kWriteStorage, Request>},
    {IqKind::kPrivacyLists, Succeed<JEvent::kPrivacyLists, Parsed<ParsePrivacyLists>>,
     Fail<JFailure::kPrivacyLists>},
    {IqKind::kBlockList, Succeed<JEvent::kBlockList, Request>, Fail<JFailure::kBlockList, Request>,
     Succeed<JEvent::kBlockList, Parsed<ParsePrivacyPush>>},
    {IqKind::kFindUser, Succeed<JEvent::kFindUser, Parsed<ParseFoundUser>>,
     Fail<JFailure::kFindUser>},
    {IqKind::kUserTypes, Succeed<JEvent::kUserTypes, Parsed<ParseUserTypes>>,
     Fail<JFailure::kFindUser>},
    {IqKind::kUserInfo, Succeed<JEvent::kUserInfo, Parsed<ParseUserInfo>>, nullptr},

    {IqKind::kRoomForm, OnRoomForm, OnRoomForm},
    {IqKind::kRoomSubmit, OnRoomConfigured, Fail<JFailure::kConfigureRoom, Request>},
    {IqKind::kKick, nullptr, Fail<JFailure::kKick, Parsed<ParseKickError>>},
    {IqKind::kRoomInfo, Succeed<JEvent::kRoomInfo, Parsed<ParseRoomInfo>>,
     Fail<JFailure::kRoomInfo, Request>},

    {IqKind::kMemberRank, Succeed<JEvent::kMemberRank>, Fail<JFailure::kMemberRank>},
    {IqKind::kRemoveMember, Succeed<JEvent::kRemoveMember>, Fail<JFailure::kRemoveMember>},
    {IqKind::kMemberVoice, Succeed<JEvent::kMemberVoice>, Fail<JFailure::kMemberVoice>},
    {IqKind::kDestroyGroup, Succeed<JEvent::kDestroyGroup, Parsed<ParseDestroyAnswer>>,
     Fail<JFailure::kDestroyGroup, Parsed<ParseDestroyAnswer>>},
    {IqKind::kMicrophone, nullptr, nullptr, Succeed<JEvent::kMicrophone, Parsed<ParseMicrophone>>},
};

Handler HandlerOf(IqKind kind, IqStatus status) {
  for (const Outcomes& outcomes : kOutcomes) {
    if (outcomes.kind != kind) continue;
    if (status == IqStatus::kResult) return outcomes.on_result;
    if (status == IqStatus::kError) return outcomes.on_error;
    if (status == IqStatus::kSet) return outcomes.on_push;
  }
  return nullptr;
}

}  // namespace

void HandleIq(CJNetWork& network, const XmlElement& element, IqKind kind, IqStatus status,
              CProtocolInfo* request) {
  const Handler handler = HandlerOf(kind, status);
  // The roster handlers are what completes the log-in, so IsLoggedIn must already hold when the
  // first roster arrives, or it would be dropped here.
  if (handler && network.IsLoggedIn()) handler({network, element, request});
}

}  // namespace client
