#include "xmpp/xml_builder.h"

#include <cstring>
#include <limits>
#include <set>
#include <utility>

#include "xmpp/constants.h"

namespace xmpp {
namespace {

// About what a 64-bit build allocates for each node, besides its texts. The same on every platform,
// so that each refuses the same trees.
constexpr size_t kElementBytes = 112;
constexpr size_t kAttributeBytes = 96;
constexpr size_t kTextNodeBytes = 64;
// A name that is neither a constant nor a common one keeps a copy of its namespace and local name,
// so that one long declaration makes every element or attribute that uses it costly.
constexpr size_t kNameRecordBytes = 48;

size_t ElementBytes(const char** attributes) {
  size_t bytes = kElementBytes;
  for (; *attributes; attributes += 2) bytes += kAttributeBytes + std::strlen(attributes[1]);
  return bytes;
}

size_t NameBytes(const QName& name) {
  if (!name.HasOwnTexts()) return 0;
  return kNameRecordBytes + name.Namespace().size() + name.LocalPart().size();
}

}  // namespace

size_t XmlBuilder::TreeLimitFor(size_t text_bytes) {
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  if (text_bytes > (kMax - kTreeAllowance) / kTreeBytesPerTextByte) return kMax;
  return kTreeBytesPerTextByte * text_bytes + kTreeAllowance;
}

std::unique_ptr<XmlElement> XmlBuilder::BuildElement(XmlParseContext& context, const char* name,
                                                     const char** attributes) {
  const size_t open = open_.size() + 1;
  const QName element_name = context.ResolveQName(name, /*is_attribute=*/false);
  if (element_name == QN_EMPTY) {
    context.RaiseError(kXmlSyntaxError);
    return nullptr;
  }
  if (!Charge(NameBytes(element_name), open)) return nullptr;
  auto element = std::make_unique<XmlElement>(element_name);

  // Expat compares names as written, and so misses two prefixes for one namespace.
  std::set<QName> namespaced;
  for (; *attributes; attributes += 2) {
    const QName attribute = context.ResolveQName(attributes[0], /*is_attribute=*/true);
    if (attribute == QN_EMPTY ||
        (!attribute.Namespace().empty() && !namespaced.insert(attribute).second)) {
      context.RaiseError(kXmlSyntaxError);
      return nullptr;
    }
    if (!Charge(NameBytes(attribute), open)) return nullptr;
    element->AddAttr(attribute, attributes[1]);
  }
  return element;
}

void XmlBuilder::StartElement(XmlParseContext& context, const char* name, const char** attributes) {
  if (skipped_depth_ > 0) {
    ++skipped_depth_;
    return;
  }
  if (open_.size() == kMaxDepth) return GiveUp(Refusal::kTooDeep, open_.size() + 1);
  if (open_.empty()) {
    tree_bytes_ = 0;
    refusal_ = Refusal::kNone;
  }
  // Counted before it is built, since one tag can hold a great many attributes.
  if (!Charge(ElementBytes(attributes), open_.size() + 1)) return;

  std::unique_ptr<XmlElement> element = BuildElement(context, name, attributes);
  if (!element) return;
  XmlElement* opened = element.get();
  if (open_.empty()) {
    root_ = std::move(element);
  } else {
    open_.back()->AddElement(std::move(element));
  }
  open_.push_back(opened);
  in_text_ = false;
}

void XmlBuilder::EndElement(XmlParseContext& /*context*/, const char* /*name*/) {
  if (skipped_depth_ > 0) {
    --skipped_depth_;
  } else if (!open_.empty()) {
    open_.pop_back();
    in_text_ = false;
  }
}

void XmlBuilder::CharacterData(XmlParseContext& /*context*/, std::string_view text) {
  if (open_.empty() || text.empty()) return;
  if (!Charge(text.size() + (in_text_ ? 0 : kTextNodeBytes), open_.size())) return;
  open_.back()->AddParsedText(text.data(), text.size());
  in_text_ = true;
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
  tree_bytes_ = 0;
  in_text_ = false;
  refusal_ = Refusal::kNone;
}

void XmlBuilder::GiveUp(Refusal refusal, size_t open) {
  Reset();
  skipped_depth_ = open;
  refusal_ = refusal;
}

bool XmlBuilder::Charge(size_t bytes, size_t open) {
  if (tree_bytes_ > tree_limit_ || bytes > tree_limit_ - tree_bytes_) {
    GiveUp(Refusal::kTooLarge, open);
    return false;
  }
  tree_bytes_ += bytes;
  return true;
}

}  // namespace xmpp
