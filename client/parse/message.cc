#include "client/parse/message.h"

#include "client/constants.h"
#include "client/parse/delay.h"
#include "client/parse/event.h"
#include "client/parse/fields.h"

namespace client {
namespace {

using xmpp::XmlElement;

constexpr auto kReceived = TProtocolBase::eMessageSource::kReceived;

void ReadRichText(const XmlElement& html, CMessageOperator& message) {
  if (const XmlElement* font = html.FirstNamed(QN_QZ_FONT_DIV)) message.im_config(font->Str());
  if (const XmlElement* url = html.FirstNamed(QN_XHTML_IM_IMAGE_URL)) {
    message.picture_url(url->BodyText());
  }
  if (const XmlElement* image = Child(html, QN_XHTML_BODY).FirstNamed(QN_WQS_SCREENSHOT_IMG)) {
    message.setValue("img-src", image->Attr(QN_SRC));
    message.setValue("img-from", image->Attr(xmpp::QN_FROM));
    message.m_hasImage = true;
  }
  for (const XmlElement& element : html.Elements(QN_XHTML_IM_PICINFO)) {
    tagPicInfo picture;
    picture.type = NumberAttr(element, xmpp::QN_TYPE);
    picture.lStart = NumberAttr(element, QN_LSTART);
    picture.lEnd = NumberAttr(element, QN_LEND);
    picture.value = element.Attr(xmpp::QN_VALUE);
    message.pushPicInfo(picture);
  }
}

RefPtr<CChatStateOperator> MakeChatState(const XmlElement& message, int state) {
  auto chat_state = MakeAddressed<CChatStateOperator>(message);
  chat_state->m_state = state;
  return chat_state;
}

// A message without a type is a "normal" one, and some servers leave that type out.
std::string_view TypeOf(const XmlElement& message) {
  const xmpp::XmlAttr* type = message.FindAttr(xmpp::QN_TYPE);
  return type ? std::string_view(type->Value()) : STR_NORMAL;
}

}  // namespace

std::optional<MessageType> MessageTypeOf(const XmlElement& message) {
  const std::string_view type = TypeOf(message);
  if (type == STR_CHAT) return MessageType::kChat;
  if (type == xmpp::STR_GROUPCHAT) return MessageType::kGroupChat;
  if (type == STR_HEADLINE || type == STR_NORMAL) return MessageType::kNotice;
  return std::nullopt;
}

RefPtr<CMessageOperator> ParseMessage(const XmlElement& message, MessageType type) {
  const XmlElement* body = message.FirstNamed(xmpp::QN_BODY);
  if (!body) return nullptr;

  auto result = MakeAddressed<CMessageOperator>(message, kReceived, type);
  result->m_name = message.Attr(xmpp::QN_NAME);
  result->m_body = body->BodyText();
  result->m_stamp = DelayStamp(message);
  ReadRichText(Child(message, QN_XHTML_IM_HTML), *result);
  if (type == MessageType::kError) {
    const XmlElement& error = Child(message, QN_THIRDIM_ERROR);
    result->m_error.code(error.Attr(xmpp::QN_CODE));
    result->m_error.text(error.BodyText());
  }
  return result;
}

std::vector<RefPtr<CMessageOperator>> ParseNotices(const XmlElement& message) {
  std::vector<RefPtr<CMessageOperator>> notices;
  if (MessageTypeOf(message) != MessageType::kNotice) return notices;
  const bool normal = TypeOf(message) == STR_NORMAL;

  if (const XmlElement* subject = message.FirstNamed(xmpp::QN_SUBJECT)) {
    auto& notice = notices.emplace_back(MakeRef<CMessageOperator>(kReceived, MessageType::kNotice));
    notice->m_subject = subject->BodyText();
    notice->m_body = message.TextNamed(xmpp::QN_BODY);
    notice->m_normalNotice = normal;
  }
  if (const XmlElement* survey = message.FirstNamed(QN_SURVEY_SURVEY); survey && !normal) {
    auto& notice = notices.emplace_back(MakeRef<CMessageOperator>(kReceived, MessageType::kSurvey));
    notice->m_surveyTopic = survey->TextNamed(QN_SURVEY_TOPIC);
    notice->m_surveyUrl = survey->TextNamed(QN_SURVEY_URL);
  }
  return notices;
}

RefPtr<CChatStateOperator> ParsePaused(const XmlElement& message) {
  // A state that the server kept while the user was away is stale.
  if (TypeOf(message) != STR_CHAT || IsDelayed(message)) return nullptr;
  const XmlElement& paused = Child(message, xmpp::QN_CHATSTATE_PAUSED);
  if (paused.Attr(xmpp::QN_XMLNS) != xmpp::NS_CHATSTATE) return nullptr;
  return MakeChatState(message, CChatStateOperator::kPaused);
}

RefPtr<CChatStateOperator> ParseAttention(const XmlElement& message) {
  if (!message.FirstNamed(xmpp::QN_ATTENTION)) return nullptr;
  return MakeChatState(message, CChatStateOperator::kAttention);
}

}  // namespace client
