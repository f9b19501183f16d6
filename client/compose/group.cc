#include "client/compose/group.h"

#include "client/compose/fields.h"
#include "client/compose/presence.h"
#include "client/constants.h"
#include "client/presence_codes.h"
#include "vorkatel/group_data.h"

namespace client {
namespace {

using xmpp::XmlElement;

// A request to join and its answer both carry one item, in which the writer introduces themselves.
template <typename Data>
XmlElement AboutJoining(const Data& data, XmlElement item) {
  item.AddTextChild(QN_DOVA_GROUP_REASON, TaggedText({{"nick", data.m_nick},
                                                      {"avatar", data.m_avatar},
                                                      {"mood", data.m_mood},
                                                      {"msg", data.m_message}}));
  XmlElement message(xmpp::QN_MESSAGE);
  message.AddAttr(xmpp::QN_TO, data.m_to).AddAttr(xmpp::QN_TYPE, STR_NORMAL);
  AddExtension(message, QN_DOVA_GROUP_X).AddElement(std::move(item));
  return message;
}

XmlElement JoinRequest(const CRequisitionOperator& request) {
  XmlElement item(QN_DOVA_GROUP_ITEM);
  item.AddAttr(xmpp::QN_TYPE, xmpp::STR_SUBSCRIBE);
  AddOptionalAttr(item, QN_PWD, request.m_password);
  return AboutJoining(request, std::move(item));
}

XmlElement JoinAnswer(const CAuthorizeOperator& answer) {
  const bool accepted = answer.m_result == CAuthorizeOperator::kAccepted;
  XmlElement item(QN_DOVA_GROUP_ITEM);
  item.AddAttr(xmpp::QN_TO, answer.m_applicant)
      .AddAttr(xmpp::QN_TYPE, accepted ? xmpp::STR_SUBSCRIBED : xmpp::STR_UNSUBSCRIBED);
  return AboutJoining(answer, std::move(item));
}

XmlElement Invitation(const CInviteJoinGroupOperator& invitation) {
  XmlElement message(xmpp::QN_MESSAGE);
  message.AddAttr(xmpp::QN_TO, invitation.m_to);
  XmlElement& x = AddExtension(message, xmpp::QN_MUC_USER_X);
  for (const std::string& jid : invitation.m_jids) {
    x.AddChild(xmpp::QN_MUC_USER_INVITE)
        .AddAttr(xmpp::QN_TO, jid)
        .AddTextChild(xmpp::QN_MUC_USER_REASON, invitation.m_reason);
  }
  AddExtension(message, QN_DOVA_GROUP_X).AddAttr(QN_CHATTYPE, invitation.m_chatType ? "1" : "0");
  return message;
}

XmlElement PresenceInRoom(std::string_view group) {
  XmlElement presence = PresenceTo(group);
  AddExtension(presence, xmpp::QN_MUC_X);
  return presence;
}

XmlElement Join(const CJoinGroupOperator& join) {
  XmlElement presence = PresenceInRoom(join.m_to);
  XmlElement& x = AddExtension(presence, QN_DOVA_GROUP_X);
  if (join.m_joinMode == CJoinGroupOperator::kApply) {
    x.AddAttr(QN_AUTH, join.m_auth).AddAttr(xmpp::QN_TYPE, STR_GROUP_APPLY);
  } else if (join.m_joinMode == CJoinGroupOperator::kInvite) {
    x.AddAttr(QN_INVITER, join.m_auth).AddAttr(xmpp::QN_TYPE, STR_INVITE);
  } else if (join.m_joinMode == CJoinGroupOperator::kPull) {
    x.AddAttr(xmpp::QN_TYPE, STR_GROUP_PULL);
  }
  AddOptionalChild(
      x, QN_DOVA_GROUP_REASON,
      SparseTaggedText({{"nick", join.m_nick}, {"avatar", join.m_avatar}, {"mood", join.m_mood}}));
  return presence;
}

XmlElement Leave(const CExitGroupOperator& exit) {
  XmlElement presence = PresenceTo(exit.m_to, xmpp::STR_UNAVAILABLE);
  AddExtension(presence, QN_DOVA_GROUP_X).AddAttr(xmpp::QN_TYPE, STR_GROUP_EXIT);
  return presence;
}

XmlElement OwnStatus(const CIMGroupStatusOperator& status) {
  XmlElement presence = PresenceInRoom(status.m_to);
  if (status.m_show == JShow::kInvisible) {
    presence.AddAttr(xmpp::QN_TYPE, STR_INVISIBLE);
  } else if (status.m_show == JShow::kNone) {
    presence.AddTextChild(xmpp::QN_SHOW, xmpp::STR_SHOW_OFFLINE);
  } else {
    AddOptionalChild(presence, xmpp::QN_SHOW, ShowText(ShowFromCode(status.m_show)));
  }
  return presence;
}

XmlElement AddMembers(const CForceAppendOperator& members) {
  XmlElement presence = PresenceInRoom(members.m_to);
  XmlElement& x = AddExtension(presence, QN_DOVA_GROUP_X).AddAttr(xmpp::QN_TYPE, STR_GROUP_PULL);
  for (const std::string& jid : members.m_jids) {
    x.AddChild(QN_DOVA_GROUP_ITEM).AddAttr(xmpp::QN_JID, jid);
  }
  return presence;
}

XmlElement MemberProperty(const CPropertyMemberOperator& member) {
  XmlElement presence = PresenceInRoom(member.m_to);
  AddExtension(presence, QN_DOVA_GROUP_X)
      .AddAttr(xmpp::QN_TYPE, STR_GROUP_USER_UPDATE)
      .AddAttr(xmpp::QN_JID, member.m_jid);
  return presence;
}

}  // namespace

std::optional<XmlElement> ComposeGroupMessage(GroupMessageKind kind, const CProtocolInfo* data) {
  switch (kind) {
    case GroupMessageKind::kJoinRequest:
      return ComposeFrom(data, JoinRequest);
    case GroupMessageKind::kJoinAnswer:
      return ComposeFrom(data, JoinAnswer);
    case GroupMessageKind::kInvitation:
      return ComposeFrom(data, Invitation);
  }
  return std::nullopt;
}

std::optional<XmlElement> ComposeGroupPresence(GroupPresenceKind kind, const CProtocolInfo* data) {
  switch (kind) {
    case GroupPresenceKind::kJoin:
      return ComposeFrom(data, Join);
    case GroupPresenceKind::kLeave:
      return ComposeFrom(data, Leave);
    case GroupPresenceKind::kStatus:
      return ComposeFrom(data, OwnStatus);
    case GroupPresenceKind::kAddMembers:
      return ComposeFrom(data, AddMembers);
    case GroupPresenceKind::kMemberProperty:
      return ComposeFrom(data, MemberProperty);
  }
  return std::nullopt;
}

}  // namespace client
