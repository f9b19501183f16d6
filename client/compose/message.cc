#include "client/compose/message.h"

#include "client/compose/fields.h"
#include "client/constants.h"
#include "vorkatel/message_data.h"
#include "vorkatel/room_data.h"

namespace client {
namespace {

using xmpp::QName;
using xmpp::XmlElement;

XmlElement MessageTo(std::string_view to, std::string_view type = {}) {
  XmlElement message(xmpp::QN_MESSAGE);
  message.AddAttr(xmpp::QN_TO, to);
  AddOptionalAttr(message, xmpp::QN_TYPE, type);
  return message;
}

void AddAddresses(XmlElement& message, const CMessageOperator& chat) {
  if (chat.m_cc.empty()) return;
  XmlElement& addresses = AddExtension(message, QN_ADDRESS_ADDRESSES);
  addresses.AddChild(QN_ADDRESS_ADDRESS)
      .AddAttr(xmpp::QN_TYPE, xmpp::STR_TO)
      .AddAttr(xmpp::QN_JID, chat.m_to)
      .AddAttr(xmpp::QN_NAME, chat.m_name);
  for (const std::string& jid : chat.m_cc) {
    addresses.AddChild(QN_ADDRESS_ADDRESS).AddAttr(xmpp::QN_TYPE, "cc").AddAttr(xmpp::QN_JID, jid);
  }
}

void AddRichText(XmlElement& message, const CMessageOperator& chat) {
  const std::string font = chat.im_config();
  const std::string picture_url = chat.picture_url();
  if (font.empty() && picture_url.empty() && chat.m_picInfos.empty()) return;

  XmlElement& html = AddExtension(message, QN_XHTML_IM_HTML);
  if (!font.empty()) html.AddElement(XmlElement::ForStr(font));
  for (const tagPicInfo& picture : chat.m_picInfos) {
    html.AddChild(QN_XHTML_IM_PICINFO)
        .AddAttr(xmpp::QN_TYPE, std::to_string(picture.type))
        .AddAttr(QN_LSTART, std::to_string(picture.lStart))
        .AddAttr(QN_LEND, std::to_string(picture.lEnd))
        .AddAttr(xmpp::QN_VALUE, picture.value);
  }
  AddOptionalChild(html, QN_XHTML_IM_IMAGE_URL, picture_url);
}

XmlElement Chat(const CMessageOperator& chat, std::string_view type) {
  XmlElement message = MessageTo(chat.m_to, type);
  message.AddAttr(xmpp::QN_NAME, chat.m_name);
  AddAddresses(message, chat);
  message.AddTextChild(xmpp::QN_BODY, chat.m_body);
  AddRichText(message, chat);
  return message;
}

// The room passes it on to the other user.
XmlElement ThroughRoom(const CInviteOperator& invitation, const QName& step) {
  XmlElement message = MessageTo(invitation.m_to);
  AddExtension(message, xmpp::QN_MUC_USER_X)
      .AddChild(step)
      .AddAttr(xmpp::QN_TO, invitation.m_jid)
      .AddTextChild(xmpp::QN_MUC_USER_REASON, invitation.m_reason);
  return message;
}

XmlElement RoomInvitation(const CInviteOperator& invitation) {
  XmlElement message = ThroughRoom(invitation, xmpp::QN_MUC_USER_INVITE);
  message.AddChild(QN_X).AddAttr(QN_CHATTYPE, std::to_string(invitation.m_chatType));
  return message;
}

void AddField(XmlElement& x, std::string_view name, std::string_view value) {
  const std::string_view ns = x.Name().Namespace();
  x.AddChild(QName(ns, "field"))
      .AddAttr(xmpp::QN_VALUE, name)
      .AddTextChild(QName(ns, "value"), value);
}

XmlElement VoiceChannel(const CBexVoiceOperator& voice) {
  XmlElement message = MessageTo(voice.m_to);
  XmlElement& x = AddExtension(message, QN_TAMUMSG_X);
  x.AddAttr(xmpp::QN_TYPE, CBexVoiceOperator::ConvertResultToStr(voice.m_result));
  AddField(x, "channel", voice.m_channel);
  return message;
}

XmlElement Community(const CComunitryOperator& community) {
  XmlElement message = MessageTo(community.m_to);
  XmlElement& x = AddExtension(message, QN_TAMUGROUP_X);
  x.AddAttr(xmpp::QN_TYPE, CComunitryOperator::ConverComResultToStr(community.m_result));
  AddField(x, "channel", community.m_channel);
  AddField(x, "groupname", community.m_groupName);
  return message;
}

XmlElement OfflineFile(const SOffLineFileOperator& file) {
  const std::string info = TaggedText({{"fileid", file.m_fileId},
                                       {"filename", file.m_fileName},
                                       {"fileurl", file.m_fileUrl},
                                       {"token", file.m_token},
                                       {"blocks", std::to_string(file.m_blocks)}});
  XmlElement message = MessageTo(file.m_to, STR_CHAT);
  message.AddTextChild(xmpp::QN_BODY, file.m_body);
  AddExtension(message, QN_XHTML_IM_HTML).AddTextChild(QN_XHTML_IM_OFFLINE_FILEINFO, info);
  return message;
}

XmlElement ChatState(const CChatStateOperator& state, const QName& name) {
  XmlElement message = MessageTo(state.m_to, name == xmpp::QN_ATTENTION ? STR_HEADLINE : STR_CHAT);
  AddExtension(message, name);
  return message;
}

XmlElement Survey(const CSendSurveyOperator& survey) {
  XmlElement message = MessageTo(survey.m_to, STR_HEADLINE);
  AddExtension(message, QN_SURVEY_SURVEY)
      .AddTextChild(QN_SURVEY_TOPIC, survey.m_topic)
      .AddTextChild(QN_SURVEY_URL, survey.m_url);
  return message;
}

}  // namespace

std::optional<XmlElement> ComposeMessage(MessageKind kind, const CProtocolInfo* data) {
  switch (kind) {
    case MessageKind::kChat:
    case MessageKind::kPlainChat:
      return ComposeFrom(data, Chat, STR_CHAT);
    case MessageKind::kGroupChat:
      return ComposeFrom(data, Chat, xmpp::STR_GROUPCHAT);
    case MessageKind::kRoomInvitation:
      return ComposeFrom(data, RoomInvitation);
    case MessageKind::kDeclinedInvitation:
      return ComposeFrom(data, ThroughRoom, xmpp::QN_MUC_USER_DECLINE);
    case MessageKind::kVoiceChannel:
      return ComposeFrom(data, VoiceChannel);
    case MessageKind::kCommunity:
      return ComposeFrom(data, Community);
    case MessageKind::kOfflineFile:
      return ComposeFrom(data, OfflineFile);
    case MessageKind::kActive:
      return ComposeFrom(data, ChatState, xmpp::QN_CHATSTATE_ACTIVE);
    case MessageKind::kComposing:
      return ComposeFrom(data, ChatState, xmpp::QN_CHATSTATE_COMPOSING);
    case MessageKind::kPaused:
      return ComposeFrom(data, ChatState, xmpp::QN_CHATSTATE_PAUSED);
    case MessageKind::kInactive:
      return ComposeFrom(data, ChatState, xmpp::QN_CHATSTATE_INACTIVE);
    case MessageKind::kGone:
      return ComposeFrom(data, ChatState, xmpp::QN_CHATSTATE_GONE);
    case MessageKind::kAttention:
      return ComposeFrom(data, ChatState, xmpp::QN_ATTENTION);
    case MessageKind::kSurvey:
      return ComposeFrom(data, Survey);
  }
  return std::nullopt;
}

}  // namespace client
