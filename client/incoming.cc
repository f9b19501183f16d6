#include "client/incoming.h"

#include <functional>
#include <optional>
#include <utility>

#include "client/answers.h"
#include "client/constants.h"
#include "client/msg_notifier.h"
#include "client/network.h"
#include "client/parse/fields.h"
#include "client/parse/message.h"
#include "client/parse/notification.h"
#include "client/parse/room_presence.h"
#include "client/parse/special_message.h"
#include "client/presence_codes.h"
#include "client/sent_presences.h"
#include "client/tasks/listen_task.h"
#include "vorkatel/commands.h"
#include "vorkatel/events.h"
#include "xmpp/sender.h"
#include "xmpp/xmpp_client.h"

namespace client {
namespace {

using xmpp::XmlElement;

void Report(CJNetWork& network, const Event& event) {
  if (event.data) network.Report(event.number, 0, event.data.get());
}

// A JNotification, or nothing for a message from an ordinary sender.
std::optional<int> NotificationKindOf(const XmlElement& message, int service_kind) {
  if (message.FirstNamed(QN_SYSMSG_X)) return JNotification::kSystemMessage;
  if (service_kind == CJMsgNotifier::kSystemNotifierKind) return JNotification::kSystemNotification;
  if (service_kind >= CJMsgNotifier::kPublisherKind) return JNotification::kPublished;
  return std::nullopt;
}

void OnTypedMessage(CJNetWork& network, const XmlElement& stanza, MessageType type) {
  const int service_kind =
      network.notifier().GetServiceKind(std::string(DomainOf(stanza.Attr(xmpp::QN_FROM))));
  if (const std::optional<int> kind = NotificationKindOf(stanza, service_kind)) {
    const auto notifications = ParseNotifications(stanza, *kind);
    if (notifications) network.notifier().OnNotifyMessage(*notifications, *kind);
    return;
  }

  RefPtr<CMessageOperator> message = ParseMessage(stanza, type);
  if (!message) return Report(network, {JEvent::kChatState, ParsePaused(stanza)});
  message->m_senderKind = service_kind;
  const int event = type == MessageType::kGroupChat ? JEvent::kRoomMessage : JEvent::kMessage;
  Report(network, {event, std::move(message)});
}

void OnMessage(CJNetWork& network, const XmlElement& stanza) {
  if (!network.IsLoggedIn()) return;
  if (const std::optional<Event> event = ParseSpecialMessage(stanza)) {
    return Report(network, *event);
  }

  const std::optional<MessageType> type = MessageTypeOf(stanza);
  if (!type) return;
  const auto notices = ParseNotices(stanza);
  for (const auto& notice : notices) Report(network, {JEvent::kMessage, notice});
  if (notices.empty()) OnTypedMessage(network, stanza, *type);
}

void OnStatus(CJNetWork& network, const xmpp::Status& status) {
  if (network.OfferToPlugins(status)) return;
  Report(network, {JEvent::kPresence, StatusToOperator(status)});
}

// A room or a group turned a presence of ours away. Only one that we sent a presence to may: anyone
// can send us an error.
void OnRoomRefusal(CJNetWork& network, const XmlElement& presence) {
  const RefPtr<CRoomMemberInfo> refused = ParseRoomRefusal(presence);
  if (!refused || !network.sent_presences().AddressedRoom(refused->m_roomJid)) return;
  network.ReportFailure(JFailure::kRoomPresence, 0, refused.get());
}

// A presence of ours came back refused, without a room's element. Only the own account and its
// server speak for the own status, and they send back the id of the presence, which names what
// was refused; an id that we did not give a status is not about one. Where a server keeps no id,
// the show code in force is all there is to name. A room may answer without its element too.
void OnRefusal(CJNetWork& network, const XmlElement& presence) {
  const xmpp::XmppClient* const client = network.client();
  if (!network.IsLoggedIn() || !client) return;
  if (!xmpp::IsFromOwnAccount(presence, client->FullJid())) return OnRoomRefusal(network, presence);

  OwnPresence refused{.show = network.show_code()};
  if (presence.HasAttr(xmpp::QN_ID)) {
    std::optional<OwnPresence> own = network.sent_presences().TakeOwn(presence.Attr(xmpp::QN_ID));
    if (!own) return;
    refused = std::move(*own);
  }
  const auto status = MakeRef<CStatusOperator>();
  status->m_jid = client->FullJid().Str();
  status->m_show = refused.show;
  status->m_status = refused.status;
  network.ReportFailure(JFailure::kSetStatus, 0, status.get());
}

void OnRoomPresence(CJNetWork& network, const XmlElement& presence) {
  if (!network.IsLoggedIn()) return;
  if (presence.Attr(xmpp::QN_TYPE) == xmpp::STR_ERROR) return OnRoomRefusal(network, presence);
  if (const std::optional<Event> event = ParseGroupPresence(presence)) {
    return Report(network, *event);
  }
  if (!AnnouncesNewRoom(presence)) return Report(network, ParseOccupantPresence(presence));

  const auto request = MakeRef<CRequestRoomCfgOperator>();
  request->m_from = presence.Attr(xmpp::QN_TO);
  request->m_to = WithoutResource(presence.Attr(xmpp::QN_FROM));
  network.PostCommand(JCommand::kConfigureRoom, 0, request.get(), CJNetWork::kOwnTimeoutSeconds);
}

void OnParsed(CJNetWork& network, int event, CProtocolInfo* data) {
  if (network.IsLoggedIn()) network.Report(event, 0, data);
}

}  // namespace

void HandleTraffic(CJNetWork& network, CJListentask& listener) {
  const auto connect = [&](auto& signal, auto handler, auto... leading) {
    signal.Connect(&network, std::bind_front(handler, std::ref(network), leading...));
  };
  connect(listener.SignalMessage, OnMessage);
  connect(listener.SignalStatus, OnStatus);
  connect(listener.SignalSubscribe, OnParsed, JEvent::kSubscription);
  connect(listener.SignalRoomPresence, OnRoomPresence);
  connect(listener.SignalBasicdata, OnParsed, JEvent::kBasicData);
  connect(listener.SignalRefusal, OnRefusal);
  connect(listener.SignalIq, HandleIq);
}

}  // namespace client
