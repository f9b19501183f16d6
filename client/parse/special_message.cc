/*
 * Recognises messages that carry something other than text and turns each into an event.
 * ParseSpecialMessage walks a table of element patterns and hands the message, together with the
 * element found, to the parser of the first row that fits. No event at all tells the caller to
 * treat the message as ordinary, while an empty Event tells it that the message is dealt with and
 * not to be shown. To support another kind, add a row and a parser, and mind the place of the row.
 */
#include "client/parse/special_message.h"

#include "base/text/number.h"
#include "client/constants.h"
#include "client/parse/fields.h"
#include "vorkatel/events.h"
#include "vorkatel/group_data.h"
#include "vorkatel/message_data.h"
#include "vorkatel/room_data.h"

namespace client {
namespace {

using xmpp::XmlElement;

// Whatever is neither accepted nor denied is an invitation, including an element without a type.
int InvitationStep(const XmlElement& x) {
  const std::string& type = x.Attr(xmpp::QN_TYPE);
  if (type == STR_ACCEPT) return JInvitation::kAccept;
  if (type == STR_DENY) return JInvitation::kDeny;
  return JInvitation::kInvite;
}

Event ParseVoiceChannel(const XmlElement& message, const XmlElement& x) {
  auto voice = MakeAddressed<CBexVoiceOperator>(message);
  voice->m_result = InvitationStep(x);
  voice->m_channel = Child(x, QN_TAMUMSG_FIELD).TextNamed(QN_TAMUMSG_VALUE);
  return {JEvent::kVoiceChannel, voice};
}

Event ParseOfflineFile(const XmlElement& message, const XmlElement& info) {
  // The details are tagged values inside one text, not child elements, so each is cut out of it by
  // its tag.
  const std::string& text = info.BodyText();
  auto file = MakeAddressed<SOffLineFileOperator>(message);
  file->m_body = message.TextNamed(xmpp::QN_BODY);
  file->m_fileId = TaggedValue(text, "fileid");
  file->m_fileName = TaggedValue(text, "filename");
  file->m_fileUrl = TaggedValue(text, "fileurl");
  file->m_token = TaggedValue(text, "token");
  file->m_blocks = base::ParseLeadingNumber(TaggedValue(text, "blocks"));
  return {JEvent::kOfflineFile, file};
}

Event ParseCommunity(const XmlElement& message, const XmlElement& x) {
  auto community = MakeAddressed<CComunitryOperator>(message);
  community->m_result = InvitationStep(x);
  // Read by position, because the element names are not checked. If the first child wraps the text
  // 7 and the second wraps Chess, the channel is 7 and the group name is Chess. With a single
  // child the name is left unset.
  const XmlElement& first = FirstChild(x);
  community->m_channel = FirstChild(first).BodyText();
  if (const XmlElement* second = first.NextElement()) {
    community->m_groupName = FirstChild(*second).BodyText();
  }
  return {JEvent::kCommunity, community};
}

// The group is the sender without its resource. m_jid is the address given in the destroy element,
// which need not be the same.
Event ParseDestroyNotice(const XmlElement& message, const XmlElement& destroy) {
  const std::string& sender = message.Attr(xmpp::QN_FROM);
  auto group = MakeAddressed<CDestroyGroupOperator>(message);
  group->m_from = WithoutResource(sender);
  group->m_resource = ResourceOf(sender);
  group->m_jid = destroy.Attr(xmpp::QN_JID);
  group->m_reason = destroy.TextNamed(xmpp::QN_MUC_USER_REASON);
  return {JEvent::kDestroyGroup, group};
}

// Requests and answers describe the applicant in the same way, so both types need these members.
// The applicant is named by the item, since the sender of the message may be the group.
template <typename T>
RefPtr<T> ParseApplication(const XmlElement& message, const XmlElement& item) {
  const Introduction introduction = ParseIntroduction(item);
  auto application = MakeAddressed<T>(message);
  application->m_applicant = item.Attr(xmpp::QN_FROM);
  application->m_nick = introduction.nick;
  application->m_avatar = introduction.avatar;
  application->m_mood = introduction.mood;
  application->m_message = introduction.message;
  return application;
}

Event ParseJoinRequestOrAnswer(const XmlElement& message, const XmlElement& item) {
  const std::string& type = item.Attr(xmpp::QN_TYPE);
  if (type == xmpp::STR_SUBSCRIBE) {
    return {JEvent::kJoinRequest, ParseApplication<CRequisitionOperator>(message, item)};
  }
  auto answer = ParseApplication<CAuthorizeOperator>(message, item);
  // Every type other than subscribe ends up as an answer, but only subscribed marks it accepted.
  // For any other type m_result keeps its initial value.
  if (type == xmpp::STR_SUBSCRIBED) answer->m_result = CAuthorizeOperator::kAccepted;
  return {JEvent::kJoinAnswer, answer};
}

// Serves both the invitation and its refusal. The person comes from the step element, because the
// message itself is sent by the room on that person's behalf.
Event ParseRoomInvitation(const XmlElement& message, const XmlElement& step) {
  auto invitation = MakeAddressed<CInviteOperator>(message);
  invitation->m_jid = step.Attr(xmpp::QN_FROM);
  invitation->m_reason = step.TextNamed(xmpp::QN_MUC_USER_REASON);
  // The password stands beside the step in the MUC element, not inside it.
  invitation->m_password = Child(message, xmpp::QN_MUC_USER_X).TextNamed(QN_MUC_USER_PASSWORD);
  const XmlElement* bare_x = FindBareX(message, QN_CHATTYPE);
  // A bare element that has the attribute is preferred, and the group's element is the fallback.
  invitation->m_chatType =
      NumberAttr(bare_x ? *bare_x : Child(message, QN_DOVA_GROUP_X), QN_CHATTYPE);
  const bool declined = step.Name() == xmpp::QN_MUC_USER_DECLINE;
  return {declined ? JEvent::kDeclineInvitation : JEvent::kRoomInvitation, invitation};
}

// Returning an empty Event instead of no event keeps the message from being taken for ordinary
// text.
Event Ignore(const XmlElement& /*message*/, const XmlElement& /*found*/) { return {}; }

// Recognised by a child of the message, or by a child of that.
struct SpecialMessage {
  const xmpp::QName* child;
  // Null when the child alone identifies the message. This also decides what the parser gets: the
  // grandchild if one is named, otherwise the child.
  const xmpp::QName* grandchild;
  Event (*parse)(const XmlElement& message, const XmlElement& found);
};

// The first that matches counts.
constexpr SpecialMessage kSpecialMessages[] = {
    {&QN_TAMUMSG_X, nullptr, ParseVoiceChannel},
    {&QN_XHTML_IM_HTML, &QN_XHTML_IM_OFFLINE_FILEINFO, ParseOfflineFile},
    {&QN_TAMUGROUP_X, nullptr, ParseCommunity},
    {&xmpp::QN_MUC_USER_X, &QN_MUC_USER_DESTROY, ParseDestroyNotice},
    {&QN_DOVA_GROUP_X, &QN_DOVA_GROUP_ITEM, ParseJoinRequestOrAnswer},
    {&xmpp::QN_MUC_USER_X, &xmpp::QN_MUC_USER_DECLINE, ParseRoomInvitation},
    {&xmpp::QN_MUC_USER_X, &xmpp::QN_MUC_USER_INVITE, ParseRoomInvitation},
    // The room's remarks about itself. With none of these, the "x" only marks an occupant's words.
    {&xmpp::QN_MUC_USER_X, &xmpp::QN_MUC_USER_STATUS, Ignore},
};

}  // namespace

std::optional<Event> ParseSpecialMessage(const XmlElement& message) {
  // An error may carry the original message back, so an invitation of ours that bounced would
  // otherwise look like one we received.
  if (message.Attr(xmpp::QN_TYPE) == xmpp::STR_ERROR) return Event();
  for (const SpecialMessage& special : kSpecialMessages) {
    const XmlElement* found = message.FirstNamed(*special.child);
    // A missing grandchild clears the pointer and the search goes on with the next row. Thus a MUC
    // element holding both an invite and a status is an invitation, since that row comes first.
    if (found && special.grandchild) found = found->FirstNamed(*special.grandchild);
    if (found) return special.parse(message, *found);
  }
  return std::nullopt;
}

}  // namespace client
