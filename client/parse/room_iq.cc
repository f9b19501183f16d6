/*
 * Copies the parts of a room or group IQ that matter into one data object per function. None of
 * the functions returns null or checks that the expected elements are there, so the caller must
 * have matched the IQ to the right function beforehand.
 */
#include "client/parse/room_iq.h"

#include "client/constants.h"
#include "client/parse/event.h"
#include "client/parse/fields.h"

namespace client {

using xmpp::XmlElement;

RefPtr<CKickOperator> ParseKickError(const XmlElement& answer) {
  const XmlElement& item = Child(Child(answer, xmpp::QN_MUC_ADMIN_QUERY), xmpp::QN_MUC_ADMIN_ITEM);
  auto kick = MakeAddressed<CKickOperator>(answer);
  kick->m_nick = item.Attr(xmpp::QN_NICK);
  // m_reason receives the error's code as text, not a sentence for the user.
  kick->m_reason = Child(answer, xmpp::QN_ERROR).Attr(xmpp::QN_CODE);
  return kick;
}

RefPtr<CQueryRoomOperator> ParseRoomInfo(const XmlElement& answer) {
  const XmlElement& query = Child(answer, xmpp::QN_DISCO_INFO_QUERY);
  auto room = MakeAddressed<CQueryRoomOperator>(answer);
  room->m_roomName = Child(query, xmpp::QN_DISCO_IDENTITY).Attr(xmpp::QN_NAME);
  return room;
}

RefPtr<CDestroyGroupOperator> ParseDestroyAnswer(const XmlElement& answer) {
  auto group = MakeAddressed<CDestroyGroupOperator>(answer);
  // Only a result confirms; an error leaves the group unconfirmed.
  group->m_confirmed = answer.Attr(xmpp::QN_TYPE) == xmpp::STR_RESULT;
  return group;
}

RefPtr<CMicroOperator> ParseMicrophone(const XmlElement& iq) {
  // The first child of the query is taken whatever its name, so the details must come before any
  // other element.
  const XmlElement& item = FirstChild(Child(iq, xmpp::QN_MUC_OWNER_QUERY));
  auto microphone = MakeAddressed<CMicroOperator>(iq);
  microphone->m_action = CMicroOperator::StrConvertInt(item.Attr(QN_ACT));
  microphone->m_jid = item.Attr(xmpp::QN_JID);
  microphone->m_nick = item.Attr(xmpp::QN_NICK);
  microphone->m_actor = item.Attr(xmpp::QN_ACTOR);
  microphone->m_type = NumberAttr(item, QN_MTYPE);
  return microphone;
}

}  // namespace client
