/*
 * Carries out the host's numbered commands. RunCommand finds the table row for the number, lets it
 * turn the caller's data into an object of the right class, and passes both to the row's function
 * as a Job. Most of these functions make a task on the network's client, give it the object and
 * launch it, while a few send a stanza directly. Answers to iq tasks come back through HandleIq,
 * and timeouts as failures of their own. Presences for rooms, groups and the own status are noted
 * in the network object before they go out.
 */
#include "client/commands.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/thread/clock.h"
#include "client/answers.h"
#include "client/compose/custom_stanza.h"
#include "client/constants.h"
#include "client/network.h"
#include "client/parse/fields.h"
#include "client/presence_codes.h"
#include "client/tasks/iq_task.h"
#include "client/tasks/message_tasks.h"
#include "client/tasks/presence_tasks.h"
#include "client/tasks/query_filter_task.h"
#include "client/tasks/stanza_id.h"
#include "vorkatel/vorkatel.h"
#include "xmpp/xml_printer.h"

namespace client {
namespace {

using base::Task;
using Object = RefPtr<CProtocolInfo>;

constexpr int kJoinMode = 2;

// How a command gets its data object from the caller's. One of another class counts as none.

template <typename T>
Object Copied(CProtocolInfo* data) {
  // A null pointer and an object of another class both come out as null. The copy lets the host
  // change or release its own object as soon as the command returns.
  const T* const object = dynamic_cast<T*>(data);
  return object ? MakeRef<T>(*object) : nullptr;
}

// Keeps the caller's own object instead of a copy, so a later report that returns the request
// hands back that very object, and changes made by either side are seen by both.
template <typename T>
Object Shared(CProtocolInfo* data) {
  return Object(dynamic_cast<T*>(data));
}

// Takes two classes but yields one, so that SendRawRoomPresence has a single layout to read. A
// CServiceOperator gives its JID as the text and its product status as the code.
Object CopiedRoomAndMode(CProtocolInfo* data) {
  const auto* const other = dynamic_cast<CServiceOperator*>(data);
  if (!other) return Copied<CAudioNotifyOperator>(data);
  auto request = MakeRef<CAudioNotifyOperator>();
  request->m_text = other->m_jid;
  request->m_code = other->m_productStatus;
  return request;
}

// What a command does.

struct Job {
  // The cast is unchecked. It holds because the row's take function made the object of that class,
  // and because RunCommand does not run a required row on null. Functions of optional rows have to
  // test the object themselves.
  template <typename T>
  T& As() const {
    return static_cast<T&>(*object);
  }

  // Relies on a client being there; whoever builds a Job tests for that first.
  template <typename T, typename... Args>
  std::unique_ptr<T> MakeTask(Args&&... args) const {
    return std::make_unique<T>(network.client(), std::forward<Args>(args)...);
  }

  CJNetWork& network;
  Command command;
  Object object;  // Of the command's class. Null only where it is optional.
};

// kUntimed sets no limit and connects no report, kTimed takes the seconds from the command, and
// kOwnTimeout uses the network's fixed value whatever the command says.
enum Timeout { kUntimed, kTimed, kOwnTimeout };

void ReportTimeouts(CJNetWork& network, base::Signal<int, CProtocolInfo*>& signal) {
  signal.Connect(&network, [&network](int code, CProtocolInfo* data) {
    network.ReportFailure(JFailure::kTimedOut, code, data);
  });
}

template <typename T>
void Limit(const Job& job, T& task, Timeout timeout) {
  if (timeout == kUntimed) return;
  // Negative seconds are raised to zero, so -5 becomes 0.
  task.set_timeout_seconds(timeout == kOwnTimeout ? CJNetWork::kOwnTimeoutSeconds
                                                  : std::max(job.command.timeout_seconds, 0));
  ReportTimeouts(job.network, task.SignalFailure);
}

template <IqKind kind, Timeout timeout = kTimed>
void Ask(const Job& job) {
  auto task = job.MakeTask<CJIqTask>(kind);
  Limit(job, *task, timeout);
  // This is connected after Limit has connected the failure report, and that order is what lets
  // the host hear first.
  if constexpr (kind == IqKind::kRoster) {
    // A log-in that waits for the roster goes on without it, once the host has heard why.
    task->SignalFailure.Connect(
        &job.network, [&network = job.network](int, CProtocolInfo*) { network.CompleteLogin(); });
  }
  // The signal supplies the element, kind, status and request; the network object is bound in
  // front. All connections have to be made before the launch, which takes the task away.
  task->SignalResult.Connect(&job.network, std::bind_front(HandleIq, std::ref(job.network)));
  task->SetInfo(job.object.get());
  Task::Launch(std::move(task));
}

template <MessageKind kind>
void Tell(const Job& job) {
  auto task = job.MakeTask<CJMessageTask>(kind);
  Limit(job, *task, kTimed);
  task->SetInfo(job.object.get());
  Task::Launch(std::move(task));
}

template <GroupMessageKind kind>
void TellGroup(const Job& job) {
  auto task = job.MakeTask<CIMGroupMessageTask>(kind);
  // No limit is taken from the command here, but a timeout that the task signals by itself still
  // reaches the host.
  ReportTimeouts(job.network, task->SignalFailure);
  task->SetInfo(job.object.get());
  Task::Launch(std::move(task));
}

// Only a room or a group that we sent a presence to may turn us away.
void NoteRoom(const Job& job, const CJPresenceTask& task) {
  // The resource is cut off, so that room@host/nick is noted as room@host.
  job.network.sent_presences().NoteRoom(WithoutResource(task.addressee()));
}

template <GroupPresenceKind kind>
void ShowGroup(const Job& job) {
  auto task = job.MakeTask<CIMGroupPresenceTask>(kind);
  task->SetInfo(job.object.get());
  // Comes after SetInfo, so that the task has its object when asked for the addressee, and before
  // the launch, which empties the pointer.
  NoteRoom(job, *task);
  Task::Launch(std::move(task));
}

void SetStatus(const Job& job) {
  const auto* const wanted = static_cast<CStatusOperator*>(job.object.get());
  // The new code is stored first because the lines below read it back from the network object.
  // Without an object, the stored code and status text are sent again.
  if (wanted) job.network.set_show_code(wanted->m_show);
  xmpp::Status status = job.network.OwnStatus();
  // The first presence after log-in, and a status sent again, follow the show code too.
  status.available = job.network.show_code() != JShow::kNone;
  if (wanted) status.status = wanted->m_status;

  auto task = job.MakeTask<CJChgStatusTask>();
  // The id is chosen here so that the same one goes into the stanza and into the note of what was
  // sent.
  const std::string id = ShortStanzaId(*task);
  if (status.show == xmpp::Status::Show::kInvisible) {
    task->SetInvisible(id);
  } else {
    task->SetStatus(status, id);
  }
  job.network.sent_presences().NoteOwn({id, job.network.show_code(), status.status});
  Task::Launch(std::move(task));
}

// The command number is not looked at, so the three commands that lead here differ just by what
// their object holds.
void Subscribe(const Job& job) {
  auto task = job.MakeTask<CJSubscribeTask>();
  task->SetInfo(&job.As<CSubcribeOperator>());
  Task::Launch(std::move(task));
}

void PublishBasicData(const Job& job) {
  auto task = job.MakeTask<CJChgBasicdataTask>();
  task->SetBasicdata(&job.As<CBasicdataOperator>());
  Task::Launch(std::move(task));
}

// A state other than these three sends nothing and reports nothing.
void SendChatState(const Job& job) {
  const int state = job.As<CChatStateOperator>().m_state;
  if (state == CChatStateOperator::kComposing) Tell<MessageKind::kComposing>(job);
  if (state == CChatStateOperator::kPaused) Tell<MessageKind::kPaused>(job);
  if (state == CChatStateOperator::kAttention) Tell<MessageKind::kAttention>(job);
}

void PublishVCard(const Job& job) {
  // With any other parameter nothing is sent, although RunCommand still returns 0.
  if (job.command.parameter == 0) Ask<IqKind::kPublishVCard>(job);
}

// Lets the parser decide whether the name can stand as a tag. Comparing the result catches text
// that parses as something else: "notes a='1'" gives an element, but its name is "notes" and not
// the whole text.
bool HasXmlName(const CPrivateItem& item) {
  const auto element = xmpp::XmlElement::ForStr("<" + item.m_name + "/>");
  return element && element->Name().LocalPart() == item.m_name;
}

void WriteStorage(const Job& job) {
  const auto& items = job.As<CPrivateOperator>().m_items;
  // One bad name stops the whole write, and the host gets the same failure as for a refusal by the
  // server. An empty list passes the test and is sent.
  if (std::all_of(items.begin(), items.end(), HasXmlName)) return Ask<IqKind::kWriteStorage>(job);
  job.network.ReportFailure(JFailure::kWriteStorage, 0, job.object.get());
}

void EnterRoom(const Job& job) {
  auto& room = job.As<CCreateRoomOperator>();
  // The room is stored before the presence goes out, since the handlers of the room form look it
  // up by this JID. A second entry into the same room replaces the first, and the stored reference
  // outlives the job.
  job.network.rooms()[room.m_roomJid] = RefPtr(&room);
  auto task = job.MakeTask<CJMChatPresencetask>(RoomPresenceKind::kEnter);
  task->SetPresence(room.m_roomJid + "/" + room.m_nick);
  NoteRoom(job, *task);
  Task::Launch(std::move(task));
}

template <RoomPresenceKind kind>
void ShowRoom(const Job& job) {
  const auto& self = job.As<CRoomMemberInfo>();
  auto task = job.MakeTask<CJMChatPresencetask>(kind);
  task->set_profile({self.m_status, self.m_nick, self.m_avatar});
  task->SetPresence(self.m_roomJid + "/" + self.m_roomNick, ShowFromCode(self.m_show));
  NoteRoom(job, *task);
  Task::Launch(std::move(task));
}

// No task waits for the answer, so neither a reply nor a timeout is reported from here.
void Ping(const Job& job) {
  xmpp::XmlElement iq(xmpp::QN_IQ);
  iq.SetAttr(xmpp::QN_ID, std::to_string(base::Time())).SetAttr(xmpp::QN_TYPE, xmpp::STR_GET);
  iq.AddChild(QN_PING, xmpp::kDeclareNamespace);
  job.network.client()->SendStanza(iq);
}

void SendCameraPresence(const Job& job) {
  const int show_code = job.network.show_code();
  const std::string show(ShowText(ShowFromCode(show_code)));
  xmpp::XmppClient& client = *job.network.client();
  const std::string id = client.FullJid().Node() + "_" + client.NextId();
  job.network.sent_presences().NoteOwn({id, show_code, ""});
  // This text goes out as it stands, so the id, which contains the user's node name, has to be
  // escaped by hand.
  std::string text = "<presence id='" + xmpp::EscapeXml(id) + "'";
  text += show_code == JShow::kInvisible ? " type='invisible'>" : ">";
  if (!show.empty()) text += "<show>" + show + "</show>";
  // The data pointer is just a flag here, null for off, and is not dereferenced. That is why the
  // command's row has no take function.
  text += job.command.data ? "<x ext='camera:true'/>" : "<x ext='camera:false'/>";
  job.network.client()->SendRaw(text + "</presence>");
}

void SendRawRoomPresence(const Job& job) {
  const auto& request = job.As<CAudioNotifyOperator>();
  job.network.sent_presences().NoteRoom(WithoutResource(request.m_text));
  // Code 2 asks to join; any other code is sent as "none".
  job.network.client()->SendRaw("<presence to=\"" + xmpp::EscapeXml(request.m_text) +
                                "\"><x muc=\"" + (request.m_code == kJoinMode ? "join" : "none") +
                                "\"/></presence>");
}

// A raw payload goes to the task as text, any other is first composed into an element. If
// composing fails, nothing is sent and the host gets no report.
void SendCustomIq(const Job& job) {
  const auto& request = job.As<CCustomIqOperator>();
  if (request.m_raw) {
    Task::Launch(job.MakeTask<QueryFilterTask>(request.m_payload));
  } else if (auto element = ComposeCustomStanza(request.m_payload)) {
    Task::Launch(job.MakeTask<QueryFilterTask>(std::move(element)));
  }
}

enum Need { kRequired, kOptional };

// A null take and kOptional are different things: the first means that the data is not read as an
// object at all, the second that the command also runs when no fitting object came.
struct Row {
  int number;
  Object (*take)(CProtocolInfo* data);  // Null for a command without a data object.
  void (*run)(const Job& job);
  Need need = kRequired;
};

using C = JCommand;

// The class in the second column has to match the one that the run function casts to, as nothing
// checks the two against each other.
constexpr Row kCommands[] = {
    {C::kMessage, Copied<CMessageOperator>, Tell<MessageKind::kChat>},
    {C::kChatState, Copied<CChatStateOperator>, SendChatState},
    {C::kOfflineFile, Shared<SOffLineFileOperator>, Tell<MessageKind::kOfflineFile>},
    {C::kVoiceChannel, Shared<CBexVoiceOperator>, Tell<MessageKind::kVoiceChannel>},
    {C::kCommunity, Shared<CComunitryOperator>, Tell<MessageKind::kCommunity>},
    {C::kSurvey, Copied<CSendSurveyOperator>, Tell<MessageKind::kSurvey>},

    {C::kSetStatus, Copied<CStatusOperator>, SetStatus, kOptional},
    {C::kSubscribe, Copied<CSubcribeOperator>, Subscribe},
    {C::kUnsubscribe, Copied<CSubcribeOperator>, Subscribe},
    {C::kSubscription, Copied<CSubcribeOperator>, Subscribe},
    {C::kBasicData, Copied<CBasicdataOperator>, PublishBasicData},
    {C::kPing, nullptr, Ping},
    {C::kCameraPresence, nullptr, SendCameraPresence},

    {C::kRoster, nullptr, Ask<IqKind::kRoster, kOwnTimeout>},
    {C::kRemoveContact, Copied<CRosterItemOperator>, Ask<IqKind::kRemoveContact, kUntimed>},
    {C::kAddContact, Copied<CRosterItemOperator>, Ask<IqKind::kAddContact, kUntimed>},
    {C::kUpdateContact, Copied<CRosterItemOperator>, Ask<IqKind::kUpdateContact, kUntimed>},
    {C::kDeleteRosterGroup, Copied<CDelGroupOperator>, Ask<IqKind::kDeleteRosterGroup, kUntimed>},
    {C::kRenameRosterGroup, Copied<CRenameGroupOperator>,
     Ask<IqKind::kRenameRosterGroup, kUntimed>},

    {C::kVCard, Copied<CVCardOperator>, Ask<IqKind::kVCard>, kOptional},
    {C::kPublishVCard, Shared<CVCardOperator>, PublishVCard},
    {C::kReadStorage, nullptr, Ask<IqKind::kReadStorage>},
    {C::kWriteStorage, Copied<CPrivateOperator>, WriteStorage},
    {C::kBlockList, Copied<CPrivacyOperator>, Ask<IqKind::kBlockList>},
    {C::kPrivacyLists, nullptr, Ask<IqKind::kPrivacyLists>},
    {C::kFindUser, Copied<CUserTypeOperator>, Ask<IqKind::kFindUser>},
    {C::kUserTypes, Shared<CRosterItemOperator>, Ask<IqKind::kUserTypes, kUntimed>, kOptional},
    {C::kUserInfo, Copied<CServiceOperator>, Ask<IqKind::kUserInfo>},

    {C::kEnterRoom, Copied<CCreateRoomOperator>, EnterRoom},
    {C::kRoomPresence, Copied<CRoomMemberInfo>, ShowRoom<RoomPresenceKind::kStatus>},
    {C::kLeaveRoom, Copied<CRoomMemberInfo>, ShowRoom<RoomPresenceKind::kLeave>},
    {C::kRoomMessage, Copied<CMessageOperator>, Tell<MessageKind::kGroupChat>},
    {C::kRoomInvitation, Copied<CInviteOperator>, Tell<MessageKind::kRoomInvitation>},
    {C::kDeclineInvitation, Copied<CInviteOperator>, Tell<MessageKind::kDeclinedInvitation>},
    {C::kKick, Shared<CKickOperator>, Ask<IqKind::kKick, kUntimed>},
    {C::kRoomInfo, Copied<CQueryRoomOperator>, Ask<IqKind::kRoomInfo, kUntimed>},
    {C::kConfigureRoom, Shared<CRequestRoomCfgOperator>, Ask<IqKind::kRoomForm, kOwnTimeout>},
    {C::kRawRoomPresence, CopiedRoomAndMode, SendRawRoomPresence},

    {C::kJoinRequest, Copied<CRequisitionOperator>, TellGroup<GroupMessageKind::kJoinRequest>},
    {C::kJoinAnswer, Copied<CAuthorizeOperator>, TellGroup<GroupMessageKind::kJoinAnswer>},
    {C::kJoinGroup, Copied<CJoinGroupOperator>, ShowGroup<GroupPresenceKind::kJoin>},
    {C::kGroupInvitation, Copied<CInviteJoinGroupOperator>,
     TellGroup<GroupMessageKind::kInvitation>},
    {C::kLeaveGroup, Copied<CExitGroupOperator>, ShowGroup<GroupPresenceKind::kLeave>},
    {C::kRemoveMember, Copied<CExitGroupOperator>, Ask<IqKind::kRemoveMember>},
    {C::kMemberRank, Copied<CChangeManagerOperator>, Ask<IqKind::kMemberRank>},
    {C::kMemberVoice, Copied<CStopSpeakOperator>, Ask<IqKind::kMemberVoice>},
    {C::kDestroyGroup, Copied<CDestroyGroupOperator>, Ask<IqKind::kDestroyGroup>},
    {C::kGroupStatus, Copied<CIMGroupStatusOperator>, ShowGroup<GroupPresenceKind::kStatus>},
    {C::kAddMembers, Copied<CForceAppendOperator>, ShowGroup<GroupPresenceKind::kAddMembers>},
    {C::kGroupProperty, Copied<CPropertyIMGroupOperator>, Ask<IqKind::kGroupProperty>},
    {C::kMemberProperty, Copied<CPropertyMemberOperator>,
     ShowGroup<GroupPresenceKind::kMemberProperty>},

    {C::kCustomIq, Shared<CCustomIqOperator>, SendCustomIq},
};

// The first row with the number wins, so each number should have one row.
const Row* FindRow(int number) {
  for (const Row& row : kCommands) {
    if (row.number == number) return &row;
  }
  return nullptr;
}

}  // namespace

int RunCommand(CJNetWork& network, const Command& command) {
  const Row* const row = FindRow(command.number);
  // -1 stands for an unknown number or a network without a client.
  if (!row || !network.client()) return -1;
  const Job job{network, command, row->take ? row->take(command.data) : nullptr};
  // A required object that is missing or of the wrong class skips the command, yet the result is
  // still 0. Zero therefore does not prove that anything was sent.
  if (job.object || !row->take || row->need == kOptional) row->run(job);
  return 0;
}

void SubmitRoomConfiguration(CJNetWork& network, CRoomCfgOperator& configuration) {
  if (!network.client()) return;
  // An empty command will do, because kOwnTimeout does not read the timeout in it.
  Ask<IqKind::kRoomSubmit, kOwnTimeout>({network, {}, Object(&configuration)});
}

// False for unknown numbers and for commands such as kCameraPresence, whose data must not be
// treated as an object.
bool ReadsObject(int command) {
  const Row* const row = FindRow(command);
  return row && row->take;
}

// Adopt takes over the reference that the caller already holds instead of adding one, so it must
// be called once per handed object. For other commands the result is null and the caller's
// reference stays as it was.
RefPtr<CProtocolInfo> TakeHandedReference(int command, CProtocolInfo* data) {
  return command == JCommand::kCustomIq ? Object::Adopt(data) : nullptr;
}

}  // namespace client
