/*
 * Works out what a presence from a room or IM group means and returns it as an event or a data
 * object. IsRoomPresence picks out the stanzas that belong here, and ParseGroupPresence claims
 * those whose group element has a known type. For the rest there are checks for a new room and for
 * a refusal, and ParseOccupantPresence reads the ordinary coming, changing and leaving. An absent
 * event means that the presence was not claimed, whereas an empty Event means that it was read and
 * has nothing to report.
 */
#include "client/parse/room_presence.h"

#include "client/constants.h"
#include "client/parse/fields.h"
#include "client/presence_codes.h"
#include "vorkatel/events.h"
#include "vorkatel/group_data.h"
#include "vorkatel/room_data.h"

namespace client {
namespace {

using xmpp::XmlElement;

constexpr char kRoomCreatedCode[] = "201";

const XmlElement& UserX(const XmlElement& presence) { return Child(presence, xmpp::QN_MUC_USER_X); }

const XmlElement& UserItem(const XmlElement& presence) {
  return Child(UserX(presence), xmpp::QN_MUC_USER_ITEM);
}

// Judges by exclusion: a presence with no type, or with any type but these two, counts as
// available.
bool IsAvailable(const XmlElement& presence) {
  const std::string& type = presence.Attr(xmpp::QN_TYPE);
  return type != xmpp::STR_ERROR && type != xmpp::STR_UNAVAILABLE;
}

// Here invisibility is looked for in the text of the show element, not in the type of the
// presence. Only a missing element gives kAvailable directly; an empty one still goes through
// ShowFromText and ShowToCode.
int ShowCodeOf(const XmlElement& presence) {
  const XmlElement* show = presence.FirstNamed(xmpp::QN_SHOW);
  if (!show) return JShow::kAvailable;
  const std::string& text = show->BodyText();
  return text == STR_INVISIBLE ? JShow::kInvisible : ShowToCode(ShowFromText(text));
}

// What the data objects of a room's occupant and a group's member have in common.
template <typename T>
RefPtr<T> MakeOccupant(const XmlElement& presence) {
  const XmlElement& item = UserItem(presence);
  auto occupant = MakeRef<T>();
  // Occupants are addressed as room@service/nick, so the resource of the sender is the nickname.
  // The real JID, where the room reveals it, comes from the item.
  occupant->m_roomNick = ResourceOf(presence.Attr(xmpp::QN_FROM));
  occupant->m_jid = item.Attr(xmpp::QN_JID);
  occupant->m_affiliation =
      CRoomMemberInfo::ConvertStrToAffiliation(item.Attr(xmpp::QN_AFFILIATION));
  occupant->m_role = CRoomMemberInfo::ConvertStrToRole(item.Attr(xmpp::QN_ROLE));
  return occupant;
}

// The member concerned is named by the item of the MUC user element, not by the group's own
// element, which only says what happened.
template <typename T>
RefPtr<T> MakeMemberNotice(const XmlElement& presence) {
  auto notice = MakeAddressed<T>(presence);
  notice->m_jid = UserItem(presence).Attr(xmpp::QN_JID);
  return notice;
}

Event ParseRankChange(const XmlElement& presence, const XmlElement& x) {
  const XmlElement& item = UserItem(presence);
  auto change = MakeMemberNotice<CChangeManagerOperator>(presence);
  change->m_actor = x.Attr(xmpp::QN_ACTOR);
  // The group's element decides the role as soon as it has the attribute, even an empty one.
  // Otherwise the role comes from the MUC item.
  const XmlElement& ranked = x.HasAttr(xmpp::QN_ROLE) ? x : item;
  change->m_role = CChangeManagerOperator::StrConvertInt(ranked.Attr(xmpp::QN_ROLE));
  // The reason may sit inside the item or beside it, and the one inside wins.
  const XmlElement& explained = item.FirstNamed(xmpp::QN_MUC_USER_REASON) ? item : UserX(presence);
  change->m_reason = explained.TextNamed(xmpp::QN_MUC_USER_REASON);
  return {JEvent::kMemberRank, change};
}

Event ParseGroupProperty(const XmlElement& presence, const XmlElement& x) {
  auto change = MakeAddressed<CPropertyIMGroupOperator>(presence);
  change->m_property = NumberAttr(x, QN_CHANGE_PROPERTY);
  return {JEvent::kGroupProperty, change};
}

// The meaning of m_auth depends on the mode: the auth attribute for an application, the inviter
// for an invitation, and nothing for a pull.
Event ParseArrival(const XmlElement& presence, const XmlElement& x, int mode,
                   const std::string& auth) {
  const Introduction introduction = ParseIntroduction(x);
  auto member = MakeOccupant<CJoinGroupOperator>(presence);
  member->m_groupJid = WithoutResource(presence.Attr(xmpp::QN_FROM));
  member->m_to = presence.Attr(xmpp::QN_TO);
  member->m_joinMode = mode;
  member->m_auth = auth;
  member->m_nick = introduction.nick;
  member->m_avatar = introduction.avatar;
  member->m_mood = introduction.mood;
  return {JEvent::kJoinGroup, member};
}

}  // namespace

// Any one of the three elements is enough, so a group presence without MUC elements is still
// recognised.
bool IsRoomPresence(const XmlElement& presence) {
  return presence.FirstNamed(xmpp::QN_MUC_USER_X) || presence.FirstNamed(xmpp::QN_MUC_X) ||
         presence.FirstNamed(QN_DOVA_GROUP_X);
}

std::optional<Event> ParseGroupPresence(const XmlElement& presence) {
  // A server that refuses our own presence may send it back whole, and then nobody has joined.
  if (presence.Attr(xmpp::QN_TYPE) == xmpp::STR_ERROR) return std::nullopt;
  using Join = CJoinGroupOperator;
  const XmlElement& x = Child(presence, QN_DOVA_GROUP_X);
  const std::string& type = x.Attr(xmpp::QN_TYPE);
  if (type == STR_GROUP_APPLY) return ParseArrival(presence, x, Join::kApply, x.Attr(QN_AUTH));
  if (type == STR_INVITE) return ParseArrival(presence, x, Join::kInvite, x.Attr(QN_INVITER));
  if (type == STR_GROUP_PULL) return ParseArrival(presence, x, Join::kPull, "");
  if (type == STR_GROUP_ROLE_SET) return ParseRankChange(presence, x);
  if (type == STR_GROUP_SERVER_UPDATE) return ParseGroupProperty(presence, x);
  if (type == STR_GROUP_USER_UPDATE) {
    // Only the member is named. The new values are not read here, so a listener that needs them
    // has to get them elsewhere.
    return Event{JEvent::kMemberProperty, MakeMemberNotice<CPropertyMemberOperator>(presence)};
  }
  if (type == STR_GROUP_EXIT) {
    return Event{JEvent::kLeaveGroup, MakeMemberNotice<CExitGroupOperator>(presence)};
  }
  return std::nullopt;
}

bool AnnouncesNewRoom(const XmlElement& presence) {
  if (!IsAvailable(presence)) return false;
  // Other codes say other things: 110, for one, marks every presence that is the user's own.
  for (const XmlElement& status : UserX(presence).Elements(xmpp::QN_MUC_USER_STATUS)) {
    const std::string& code = status.Attr(xmpp::QN_CODE);
    // A status without any code also counts as the announcement. With the codes 110 and 201 the
    // loop passes over the first and stops at the second; with 110 alone the answer is false.
    if (code.empty() || code == kRoomCreatedCode) return true;
  }
  return false;
}

RefPtr<CRoomMemberInfo> ParseRoomRefusal(const XmlElement& presence) {
  if (presence.Attr(xmpp::QN_TYPE) != xmpp::STR_ERROR) return nullptr;
  auto refused = MakeRef<CRoomMemberInfo>();
  // The sender's address is split in two: from room@service/anna come the room room@service and
  // the nickname anna.
  refused->m_roomJid = WithoutResource(presence.Attr(xmpp::QN_FROM));
  refused->m_roomNick = ResourceOf(presence.Attr(xmpp::QN_FROM));
  return refused;
}

Event ParseOccupantPresence(const XmlElement& presence) {
  // Built before the availability check because the leaving event carries the same object, with
  // the status, show and profile fields left unset.
  auto occupant = MakeOccupant<CRoomMemberInfo>(presence);
  occupant->m_roomJid = WithoutResource(presence.Attr(xmpp::QN_FROM));
  if (!IsAvailable(presence)) {
    const XmlElement* x = presence.FirstNamed(xmpp::QN_MUC_USER_X);
    // Leaving takes three things: the type unavailable, a MUC user element, and no destroy inside
    // it. An error, or the end of the whole room, yields an empty Event instead.
    const bool left = presence.Attr(xmpp::QN_TYPE) == xmpp::STR_UNAVAILABLE && x &&
                      !x->FirstNamed(QN_MUC_USER_DESTROY);
    return left ? Event{JEvent::kLeaveRoom, occupant} : Event();
  }

  const XmlElement* whereabouts = FindBareX(presence, QN_MUC);
  // Set only when such an element is found and its value is STR_NONE. Without the element the
  // occupant counts as being in the room.
  occupant->m_notInRoom = whereabouts && whereabouts->Attr(QN_MUC) == STR_NONE;
  occupant->m_status = presence.TextNamed(xmpp::QN_STATUS);
  occupant->m_show = ShowCodeOf(presence);
  occupant->m_nick = Child(presence, QN_X).Attr(xmpp::QN_NICK);
  occupant->m_avatar = Child(presence, QN_X).Attr(QN_AVATAR);
  return {JEvent::kRoomPresence, occupant};
}

}  // namespace client
