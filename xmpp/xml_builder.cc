#include "xmpp/xml_builder.h"

#include <set>
#include <utility>

#include "xmpp/constants.h"

namespace xmpp {

std::unique_ptr<XmlElement> XmlBuilder::BuildElement(XmlParseContext& context, const char* name,
                                                     const char** attributes) {
  auto element = std::make_unique<XmlElement>(context.ResolveQName(name, /*is_attribute=*/false));
  if (element->Name() == QN_EMPTY) return nullptr;

  // Expat compares names as written, and so misses two prefixes for one namespace.
  std::set<QName> namespaced;
  for (; *attributes; attributes += 2) {
    const QName attribute = context.ResolveQName(attributes[0], /*is_attribute=*/true);
    if (attribute == QN_EMPTY) return nullptr;
    if (!attribute.Namespace().empty() && !namespaced.insert(attribute).second) return nullptr;
    element->AddAttr(attribute, attributes[1]);
  }
  return element;
}

void XmlBuilder::StartElement(XmlParseContext& context, const char* name, const char** attributes) {
  if (open_.size() == kMaxDepth) {
    Reset();
    skipped_depth_ = kMaxDepth;
  }
  if (skipped_depth_ > 0) {
    ++skipped_depth_;
    return;
  }

  std::unique_ptr<XmlElement> element = BuildElement(context, name, attributes);
  if (!element) return context.RaiseError(kXmlSyntaxError);
  XmlElement* opened = element.get();
  if (open_.empty()) {
    root_ = std::move(element);
  } else {
    open_.back()->AddElement(std::move(element));
  }
  open_.push_back(opened);
}

void XmlBuilder::EndElement(XmlParseContext& /*context*/, const char* /*name*/) {
  if (skipped_depth_ > 0) {
    --skipped_depth_;
  } else if (!open_.empty()) {
    open_.pop_back();
  }
}

void XmlBuilder::CharacterData(XmlParseContext& /*context*/, std::string_view text) {
  if (!open_.empty()) open_.back()->AddParsedText(text.data(), text.size());
}

void XmlBuilder::Error(XmlParseContext& /*context*/, int /*error*/) { Reset(); }

std::unique_ptr<XmlElement> XmlBuilder::CreateElement() {
  open_.clear();
  return std::move(root_);
}

void XmlBuilder::Reset() {
  root_.reset();
  open_.clear();
  skipped_depth_ = 0;
}

}  // namespace xmpp
