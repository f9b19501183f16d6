/*
 * Builds the error answer to a stanza from the stanza itself. MakeStanzaError takes over the name
 * and attributes, asks CanBeEchoed whether the children may come along, and looks the condition up
 * in a table by the number of its code. It does not ask CanBeAnswered, so a caller that wants the
 * limit on attributes kept has to ask first.
 */
#include "xmpp/stanza_error.h"

#include <iterator>

#include "xmpp/constants.h"
#include "xmpp/xml_printer.h"

namespace xmpp {
namespace {

struct Condition {
  const QName& name;
  std::string_view type;
  std::string_view legacy_code;
};

// In the order of StanzaError.
constexpr Condition kConditions[] = {
    {QN_STANZA_BAD_REQUEST, "modify", "400"},
    {QN_STANZA_CONFLICT, "cancel", "409"},
    {QN_STANZA_FEATURE_NOT_IMPLEMENTED, "cancel", "501"},
    {QN_STANZA_FORBIDDEN, "auth", "403"},
    {QN_STANZA_GONE, "modify", "302"},
    {QN_STANZA_INTERNAL_SERVER_ERROR, "wait", "500"},
    {QN_STANZA_ITEM_NOT_FOUND, "cancel", "404"},
    {QN_STANZA_JID_MALFORMED, "modify", "400"},
    {QN_STANZA_NOT_ACCEPTABLE, "cancel", "406"},
    {QN_STANZA_NOT_ALLOWED, "cancel", "405"},
    {QN_STANZA_PAYMENT_REQUIRED, "auth", "402"},
    {QN_STANZA_RECIPIENT_UNAVAILABLE, "wait", "404"},
    {QN_STANZA_REDIRECT, "modify", "302"},
    {QN_STANZA_REGISTRATION_REQUIRED, "auth", "407"},
    {QN_STANZA_REMOTE_SERVER_NOT_FOUND, "cancel", "404"},
    {QN_STANZA_REMOTE_SERVER_TIMEOUT, "wait", "502"},
    {QN_STANZA_RESOURCE_CONSTRAINT, "wait", "500"},
    {QN_STANZA_SERVICE_UNAVAILABLE, "cancel", "503"},
    {QN_STANZA_SUBSCRIPTION_REQUIRED, "auth", "407"},
    {QN_STANZA_UNDEFINED_CONDITION, "wait", "500"},
    {QN_STANZA_UNEXPECTED_REQUEST, "wait", "400"},
};

void CopyChildren(const XmlElement& from, XmlElement& to) {
  for (const XmlChild& child : from.Children()) {
    if (child.IsText()) {
      to.AddText(child.AsText()->Text());
    } else {
      to.AddElement(*child.AsElement());
    }
  }
}

}  // namespace

// Measured as the answer writes them: a short name may take a long prefix, declared only once.
bool CanBeAnswered(const XmlElement& request) {
  // Rebuilt without children, so that only the tag and its attributes are measured.
  XmlElement start_tag(request.Name());
  for (const XmlAttr& attr : request.Attrs()) start_tag.AddAttr(attr.Name(), attr.Value());
  std::string text;
  start_tag.Print(text, STREAM_NAMESPACE_DECLS);
  return text.size() <= kMaxEchoBytes;
}

bool CanBeEchoed(const XmlElement& request) {
  std::string text;
  request.Print(text, STREAM_NAMESPACE_DECLS);
  return text.size() <= kMaxEchoBytes;
}

XmlElement MakeStanzaError(const XmlElement& offender, StanzaError code, std::string_view text) {
  XmlElement answer(offender.Name());
  answer.AddAttr(QN_TYPE, STR_ERROR);
  for (const XmlAttr& attr : offender.Attrs()) {
    // AddAttr appends without looking for the name, so the old type must be skipped or the answer
    // would carry two. With from="a", to="b", type="get" and id="7", the answer has type="error",
    // to="a" and id="7", and no sender.
    if (attr.Name() == QN_TO || attr.Name() == QN_TYPE) continue;
    answer.AddAttr(attr.Name() == QN_FROM ? QN_TO : attr.Name(), attr.Value());
  }
  // All children or none: a request that prints to exactly 32768 bytes is still repeated whole.
  if (CanBeEchoed(offender)) CopyChildren(offender, answer);

  // A negative code becomes a huge index, so one test covers both ends. A code outside the table
  // gets no error element; kForbidden, 3, finds "auth" and "403".
  if (const auto index = static_cast<size_t>(code); index < std::size(kConditions)) {
    const Condition& condition = kConditions[index];
    answer.AddChild(QN_ERROR)
        .AddAttr(QN_CODE, condition.legacy_code)
        .AddAttr(QN_TYPE, condition.type)
        .AddChild(condition.name, kDeclareNamespace);
  }
  if (!text.empty()) answer.AddChild(QN_STANZA_TEXT, kDeclareNamespace).AddText(text);
  return answer;
}

}  // namespace xmpp
