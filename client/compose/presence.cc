#include "client/compose/presence.h"

#include "base/io/version_info.h"
#include "client/attributes.h"
#include "client/compose/fields.h"
#include "client/constants.h"
#include "client/presence_codes.h"

namespace client {
namespace {

using xmpp::XmlElement;
using Show = xmpp::Status::Show;

std::string HostVersion() {
  base::FileVersionInfo executable;
  return executable.Read() ? executable.FileVersionText() : "1.0.0.0";
}

// Contacts know only the standard's four words.
std::string_view ShowForContacts(Show show) {
  if (show == Show::kOnline || show == Show::kNone) return {};
  const std::string_view text = ShowText(show);
  return text.empty() ? xmpp::STR_SHOW_AWAY : text;
}

std::string_view ShowForRooms(Show show) {
  if (show == Show::kOnline) return {};
  if (show == Show::kUnset || show == Show::kNone) return xmpp::STR_SHOW_OFFLINE;
  const std::string_view text = ShowText(show);
  return text.empty() ? STR_INVISIBLE : text;
}

void AddRoomStatus(XmlElement& presence, Show show, const RoomProfile& profile) {
  AddOptionalChild(presence, xmpp::QN_SHOW, ShowForRooms(show));
  if (!profile.nick.empty() || !profile.avatar.empty()) {
    XmlElement& x = presence.AddChild(QN_X);
    AddOptionalAttr(x, xmpp::QN_NICK, profile.nick);
    AddOptionalAttr(x, QN_AVATAR, profile.avatar);
  }
  AddOptionalChild(presence, xmpp::QN_STATUS, profile.status);
  presence.AddTextChild(xmpp::QN_PRIORITY, "0");
}

}  // namespace

XmlElement PresenceTo(std::string_view to, std::string_view type) {
  XmlElement presence(xmpp::QN_PRESENCE);
  presence.AddAttr(xmpp::QN_TO, to);
  AddOptionalAttr(presence, xmpp::QN_TYPE, type);
  return presence;
}

XmlElement TranslateStatus(const xmpp::Status& status) {
  XmlElement presence(xmpp::QN_PRESENCE);
  if (!status.available) {
    presence.AddAttr(xmpp::QN_TYPE, xmpp::STR_UNAVAILABLE);
    return presence;
  }
  AddOptionalChild(presence, xmpp::QN_SHOW, ShowForContacts(status.show));
  AddOptionalChild(presence, xmpp::QN_STATUS, status.status);
  if (std::string priority; status.priority >= 0 && ToString(status.priority, priority)) {
    presence.AddTextChild(xmpp::QN_PRIORITY, priority);
  }
  presence.AddTextChild(QN_APP_VER, HostVersion());
  if (const auto type = FindAttribute("app_type")) presence.AddTextChild(QN_APP_TYPE, *type);
  return presence;
}

XmlElement ComposeBasicData(const CBasicdataOperator& profile) {
  XmlElement presence(xmpp::QN_PRESENCE);
  AddOptionalAttr(presence, xmpp::QN_TO, profile.m_to);
  XmlElement& x = presence.AddChild(QN_X);
  AddOptionalAttr(x, xmpp::QN_NICK, profile.m_nick);
  AddOptionalAttr(x, QN_AVATAR, profile.m_avatar);
  AddOptionalAttr(x, QN_MOOD, profile.m_mood);
  return presence;
}

std::optional<XmlElement> ComposeSubscription(const CSubcribeOperator& subscription) {
  const auto kind = static_cast<size_t>(subscription.m_kind);
  if (kind >= std::size(STR_SUBSCRIPTION_TYPES)) return std::nullopt;
  XmlElement presence = PresenceTo(subscription.m_to, STR_SUBSCRIPTION_TYPES[kind]);
  AddOptionalChild(presence, xmpp::QN_STATUS,
                   SparseTaggedText({{"nick", subscription.m_nick},
                                     {"avatar", subscription.m_avatar},
                                     {"mood", subscription.m_mood},
                                     {"msg", subscription.m_message}}));
  return presence;
}

XmlElement ComposeRoomPresence(RoomPresenceKind kind, std::string_view id,
                               std::string_view occupant, Show show, const RoomProfile& profile) {
  XmlElement presence(xmpp::QN_PRESENCE);
  presence.AddAttr(xmpp::QN_ID, id).AddAttr(xmpp::QN_TO, occupant);
  if (kind == RoomPresenceKind::kLeave) presence.AddAttr(xmpp::QN_TYPE, xmpp::STR_UNAVAILABLE);
  if (kind == RoomPresenceKind::kStatus) AddRoomStatus(presence, show, profile);
  AddExtension(presence, xmpp::QN_MUC_X).AddChild(QN_MUC_HISTORY).AddAttr(QN_SECONDS, "0");
  return presence;
}

}  // namespace client
