/*
 * Sorts incoming stanzas in two steps. HandleStanza decides on arrival whether to take a stanza:
 * the query hub gets the first chance at IQs and presences, and what is left is queued unless it
 * is a reply or a "get". ProcessStart then takes the stanzas from the queue one at a time and
 * raises the signals, with SortIq and SortPresence choosing which.
 */
#include "client/tasks/listen_task.h"

#include <optional>

#include "client/constants.h"
#include "client/parse/fields.h"
#include "client/parse/presence.h"
#include "client/parse/room_presence.h"
#include "services/query/probe_stanzas.h"
#include "services/query/query_hub.h"
#include "xmpp/sender.h"
#include "xmpp/xmpp_client.h"

namespace client {
namespace {

using xmpp::XmlElement;

// `element` points into the IQ that was sorted, so it must not outlive that IQ.
struct SortedIq {
  IqKind kind;
  const XmlElement* element;
};

// The first match wins, so an IQ with both a roster query and an error counts as a roster push.
std::optional<SortedIq> KindOf(const XmlElement& iq) {
  if (const XmlElement* query = iq.FirstNamed(xmpp::QN_ROSTER_QUERY)) {
    return SortedIq{IqKind::kRosterPush, query};
  }
  if (const XmlElement* query = iq.FirstNamed(QN_DOVA_PRIVACY_QUERY)) {
    return SortedIq{IqKind::kBlockList, query};
  }
  if (const XmlElement* error = iq.FirstNamed(xmpp::QN_ERROR)) {
    const bool about_form =
        Child(*error, xmpp::QN_ERROR).FirstNamed(xmpp::QN_STANZA_NOT_ACCEPTABLE);
    return SortedIq{about_form ? IqKind::kRoomSubmit : IqKind::kAddContact, error};
  }
  const XmlElement* query = iq.FirstNamed(xmpp::QN_MUC_OWNER_QUERY);
  if (!query) return std::nullopt;
  // Only the first child counts: an empty query, or one that opens with text, has no item. With an
  // item, the listener gets the whole IQ instead of the query.
  const bool has_item = query->FirstChild() && !query->FirstChild()->IsText();
  return has_item ? SortedIq{IqKind::kMicrophone, &iq} : SortedIq{IqKind::kAddContact, query};
}

bool IsAboutOwnAccount(IqKind kind) {
  return kind == IqKind::kRosterPush || kind == IqKind::kAddContact || kind == IqKind::kBlockList;
}

}  // namespace

bool CJListentask::HandleStanza(const XmlElement& stanza) {
  const bool may_be_query = stanza.Name() == xmpp::QN_IQ || stanza.Name() == xmpp::QN_PRESENCE;
  // This comes before the type check, since the hub could otherwise not be offered a "result".
  if (may_be_query && services::QueryInfoHub::Instance().DispatchIncoming(stanza)) return true;
  const std::string& type = stanza.Attr(xmpp::QN_TYPE);
  if (type == xmpp::STR_RESULT || type == xmpp::STR_GET) return false;
  QueueStanza(stanza);
  return true;
}

// Handles one stanza per run. kStart asks for another run, until the queue is empty and the task
// blocks.
int CJListentask::ProcessStart() {
  const XmlElement* stanza = NextStanza();
  if (!stanza) return kBlocked;
  if (stanza->Name() == xmpp::QN_MESSAGE) {
    SignalMessage(*stanza);
  } else if (stanza->Name() == xmpp::QN_PRESENCE) {
    SortPresence(*stanza);
  } else if (stanza->Name() == xmpp::QN_IQ) {
    SortIq(*stanza);
  }
  return kStart;
}

void CJListentask::SortIq(const XmlElement& iq) {
  const std::optional<IqStatus> status = IqStatusOf(iq);
  const std::optional<SortedIq> sorted = KindOf(iq);
  if (!status || !sorted) return;
  // Anyone can address an IQ to us; only our own server speaks for the roster and the block list.
  if (IsAboutOwnAccount(sorted->kind) && !xmpp::IsFromOwnAccount(iq, GetClient()->FullJid()))
    return;
  SignalIq(*sorted->element, sorted->kind, *status, nullptr);
}

// A room's presence goes to its one signal and no further. Any other may raise several: one that
// is no subscription can give both a status and a profile.
void CJListentask::SortPresence(const XmlElement& presence) {
  if (IsRoomPresence(presence)) {
    SignalRoomPresence(presence);
    return;
  }
  if (const auto subscription = ParseSubscription(presence)) {
    SignalSubscribe(subscription.get());
  } else {
    if (const auto status = ParseStatus(presence)) {
      SignalStatus(*status);
    } else {
      SignalRefusal(presence);
    }
    if (const auto profile = ParseBasicData(presence)) SignalBasicdata(profile.get());
  }
  // No channel took it when it arrived, but the host may have made one since.
  if (services::HasProbeData(presence))
    services::QueryInfoHub::Instance().DispatchIncoming(presence);
}

}  // namespace client
