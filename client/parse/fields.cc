#include "client/parse/fields.h"

#include "base/text/number.h"
#include "base/thread/immortal.h"
#include "client/constants.h"

namespace client {
namespace {

using xmpp::XmlElement;

constexpr size_t kNotFound = std::string_view::npos;

const XmlElement& OrEmpty(const XmlElement* element) {
  struct Empty {
    const XmlElement element{xmpp::QN_EMPTY};
  };
  static const base::Immortal<Empty> empty;
  return element ? *element : empty->element;
}

}  // namespace

const XmlElement& Child(const XmlElement& parent, const xmpp::QName& name) {
  return OrEmpty(parent.FirstNamed(name));
}

const XmlElement& FirstChild(const XmlElement& parent) { return OrEmpty(parent.FirstElement()); }

int NumberAttr(const XmlElement& element, const xmpp::QName& name) {
  return base::ParseLeadingNumber(element.Attr(name));
}

const XmlElement* FindBareX(const XmlElement& stanza, const xmpp::QName& attribute) {
  for (const XmlElement& child : stanza.Elements()) {
    const bool is_bare_x = child.Name() == QN_PLAIN_X || child.Name() == QN_X;
    if (is_bare_x && child.HasAttr(attribute)) return &child;
  }
  return nullptr;
}

std::string_view WithoutResource(std::string_view address) {
  return address.substr(0, address.find('/'));
}

std::string_view ResourceOf(std::string_view address) {
  const size_t slash = address.find('/');
  return slash == kNotFound ? std::string_view() : address.substr(slash + 1);
}

std::string_view DomainOf(std::string_view address) {
  // Users choose their resource, so an "@" in it must not pass for the start of a domain.
  const std::string_view bare = WithoutResource(address);
  const size_t at = bare.rfind('@');
  return at == kNotFound ? bare : bare.substr(at + 1);
}

std::string_view TaggedValue(std::string_view text, std::string_view tag) {
  return TakeTaggedValue(text, tag);
}

std::string_view TakeTaggedValue(std::string_view& text, std::string_view tag) {
  const std::string opening = "<" + std::string(tag) + ">";
  const std::string closing = "</" + std::string(tag) + ">";
  const size_t start = text.find(opening);
  const size_t end = text.find(closing);
  if (start == kNotFound || end == kNotFound || end < start) return {};
  const std::string_view value = text.substr(0, end).substr(start + opening.size());
  text.remove_prefix(end + closing.size());
  return value;
}

Introduction ParseIntroduction(const XmlElement& parent) {
  std::string_view text = parent.TextNamed(QN_DOVA_GROUP_REASON);
  if (text.find(STR_CDATA_START) == kNotFound) return {};
  Introduction introduction;
  introduction.nick = TakeTaggedValue(text, "nick");
  introduction.avatar = TakeTaggedValue(text, "avatar");
  introduction.mood = TakeTaggedValue(text, "mood");
  introduction.message = TakeTaggedValue(text, "msg");
  return introduction;
}

}  // namespace client
