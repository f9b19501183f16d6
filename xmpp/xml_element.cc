/*
 * Keeps the attributes and the children of an element in two singly linked lists, each owned from
 * its front through the links, with a plain pointer to the last node so that appending needs no
 * walk. Children are put in and taken out by InsertChildAfter and RemoveChildAfter, which find the
 * owning link with LinkAfter and keep the last pointer in step. Lookups of child and sibling
 * elements share FindElement, which passes over text. Parsing is left to XmlBuilder and XmlParser,
 * printing to XmlPrinter.
 */
#include "xmpp/xml_element.h"

#include <utility>

#include "xmpp/constants.h"
#include "xmpp/xml_builder.h"
#include "xmpp/xml_printer.h"

namespace xmpp {
namespace {

// The first element that `matches`, among `node` and its later siblings.
template <typename Node, typename Predicate>
auto FindElement(Node* node, Predicate matches) -> decltype(node->AsElement()) {
  for (; node; node = node->NextChild()) {
    // The result is const or not as Node is, which lets one template serve both kinds of overload.
    auto* element = node->AsElement();
    if (element && matches(*element)) return element;
  }
  return nullptr;
}

constexpr auto kAny = [](const XmlElement&) { return true; };

// Holds a reference to `name`, so the predicate must not outlive it; the callers here use it up
// within one expression.
auto Named(const QName& name) {
  return [&name](const XmlElement& element) { return element.Name() == name; };
}

auto InNamespace(std::string_view ns) {
  return [ns](const XmlElement& element) { return element.Name().Namespace() == ns; };
}

}  // namespace

XmlElement::XmlElement(const QName& name, bool declare_namespace)
    : XmlChild(/*is_text=*/false), name_(name) {
  if (declare_namespace) AddAttr(QN_XMLNS, name.Namespace());
}

// Each element child is copied by this same constructor, so the stack used grows with the depth of
// the tree.
XmlElement::XmlElement(const XmlElement& other) : XmlChild(other), name_(other.name_) {
  for (const XmlAttr& attr : other.Attrs()) AddAttr(attr.Name(), attr.Value());
  for (const XmlChild& child : other.Children()) {
    if (child.IsText()) {
      InsertChildAfter(last_child_, std::make_unique<XmlText>(*child.AsText()));
    } else {
      InsertChildAfter(last_child_, std::make_unique<XmlElement>(*child.AsElement()));
    }
  }
}

// The name is const and so is copied. The last pointers of `other` are nulled along with its
// lists, or a later append to it would write into nodes that now belong here. Its place among its
// siblings stays with `other`.
XmlElement::XmlElement(XmlElement&& other) noexcept
    : XmlChild(/*is_text=*/false),
      name_(other.name_),
      first_attr_(std::move(other.first_attr_)),
      last_attr_(std::exchange(other.last_attr_, nullptr)),
      first_child_(std::move(other.first_child_)),
      last_child_(std::exchange(other.last_child_, nullptr)) {}

// Node by node: left to the links, a long list would overflow the stack.
XmlElement::~XmlElement() {
  while (first_attr_) first_attr_ = std::move(first_attr_->next_);
  // Siblings go one at a time, but a child element runs this destructor for its own children, so
  // depth still costs stack.
  ClearChildren();
}

// The limit has to be set before parsing, since the builder charges as it goes: 100 bytes of text
// allow 16 * 100 + 1048576 = 1050176. After a parse error or a tree given up, the builder has no
// root left and the result is null.
std::unique_ptr<XmlElement> XmlElement::ForStr(std::string_view text) {
  XmlBuilder builder;
  builder.LimitTree(XmlBuilder::TreeLimitFor(text.size()));
  XmlParser::ParseXml(&builder, text);
  return builder.CreateElement();
}

std::string XmlElement::Str() const {
  std::string text;
  Print(text, {});
  return text;
}

void XmlElement::Print(std::string& out, std::span<const std::string_view> in_force) const {
  XmlPrinter::PrintXml(out, *this, in_force);
}

const XmlAttr* XmlElement::FindAttr(const QName& name) const {
  for (const XmlAttr& attr : Attrs()) {
    if (attr.Name() == name) return &attr;
  }
  return nullptr;
}

// A missing attribute and an empty one read alike here; HasAttr and GetAttr tell them apart. The
// reference to a value lasts only as long as its attribute.
const std::string& XmlElement::Attr(const QName& name) const {
  const XmlAttr* attr = FindAttr(name);
  return attr ? attr->Value() : STR_EMPTY();
}

bool XmlElement::GetAttr(const QName& name, std::string* value) const {
  const XmlAttr* attr = FindAttr(name);
  if (attr) *value = attr->Value();
  return attr != nullptr;
}

const XmlElement* XmlElement::FirstElement() const { return FindElement(FirstChild(), kAny); }
XmlElement* XmlElement::FirstElement() { return FindElement(FirstChild(), kAny); }
const XmlElement* XmlElement::NextElement() const { return FindElement(NextChild(), kAny); }
XmlElement* XmlElement::NextElement() { return FindElement(NextChild(), kAny); }

const XmlElement* XmlElement::FirstNamed(const QName& name) const {
  return FindElement(FirstChild(), Named(name));
}

XmlElement* XmlElement::FirstNamed(const QName& name) {
  return FindElement(FirstChild(), Named(name));
}

const XmlElement* XmlElement::NextNamed(const QName& name) const {
  return FindElement(NextChild(), Named(name));
}

XmlElement* XmlElement::NextNamed(const QName& name) {
  return FindElement(NextChild(), Named(name));
}

const XmlElement* XmlElement::FirstWithNamespace(std::string_view ns) const {
  return FindElement(FirstChild(), InNamespace(ns));
}

const XmlElement* XmlElement::NextWithNamespace(std::string_view ns) const {
  return FindElement(NextChild(), InNamespace(ns));
}

const QName& XmlElement::FirstElementName() const {
  const XmlElement* first = FirstElement();
  return first ? first->Name() : QN_EMPTY;
}

const std::string& XmlElement::BodyText() const {
  // First and last being the same node proves a single child without counting. For <a>hi<b/></a>
  // the result is empty.
  const bool only_text = last_child_ && last_child_ == FirstChild() && last_child_->IsText();
  return only_text ? last_child_->AsText()->Text() : STR_EMPTY();
}

const std::string& XmlElement::TextNamed(const QName& name) const {
  const XmlElement* child = FirstNamed(name);
  return child ? child->BodyText() : STR_EMPTY();
}

XmlElement& XmlElement::AddAttr(const QName& name, std::string_view value, int depth) {
  XmlElement& target = Descend(depth);
  // Either way the link is the empty one at the end of the list, so assigning to it destroys
  // nothing.
  std::unique_ptr<XmlAttr>& link =
      target.last_attr_ ? target.last_attr_->next_ : target.first_attr_;
  link = std::make_unique<XmlAttr>(name, value);
  target.last_attr_ = link.get();
  // Not the target: in a chain, the next call counts its depth from this element again.
  return *this;
}

// Keeps the attribute's place in the list. If AddAttr has repeated the name, only the first one
// changes.
XmlElement& XmlElement::SetAttr(const QName& name, std::string_view value) {
  for (XmlAttr* attr = first_attr_.get(); attr; attr = attr->next_.get()) {
    if (attr->name_ != name) continue;
    attr->value_ = value;
    return *this;
  }
  return AddAttr(name, value);
}

XmlElement& XmlElement::ClearAttr(const QName& name) {
  XmlAttr* previous = nullptr;
  for (std::unique_ptr<XmlAttr>* link = &first_attr_; *link; link = &previous->next_) {
    if ((*link)->name_ == name) {
      // Must come before the unlinking, which destroys the node compared here. When the only
      // attribute goes, `previous` is null and so is the last pointer.
      if (link->get() == last_attr_) last_attr_ = previous;
      *link = std::move((*link)->next_);
      break;
    }
    previous = link->get();
  }
  return *this;
}

XmlElement& XmlElement::AddElement(std::unique_ptr<XmlElement> child, int depth) {
  XmlElement& target = Descend(depth);
  target.InsertChildAfter(target.last_child_, std::move(child));
  return *this;
}

XmlElement& XmlElement::AddElement(XmlElement child, int depth) {
  return AddElement(std::make_unique<XmlElement>(std::move(child)), depth);
}

XmlElement& XmlElement::AddText(std::string_view text, int depth) {
  if (text.empty()) return *this;
  XmlElement& target = Descend(depth);
  // "ab" and then "cd" make one node "abcd", so BodyText still finds a single child.
  if (target.last_child_ && target.last_child_->IsText()) {
    target.last_child_->AsText()->AddText(text);
  } else {
    target.InsertChildAfter(target.last_child_, std::make_unique<XmlText>(text));
  }
  return *this;
}

XmlElement& XmlElement::SetBodyText(std::string_view text) {
  // Copied first, because `text` may lie in one of the children.
  auto body = text.empty() ? nullptr : std::make_unique<XmlText>(text);
  ClearChildren();
  // For an empty text `body` is null, which is ignored, and the element is left with no children
  // at all.
  InsertChildAfter(nullptr, std::move(body));
  return *this;
}

XmlElement& XmlElement::AddTextChild(const QName& name, std::string_view text) {
  AddChild(name).AddText(text);
  return *this;
}

XmlElement& XmlElement::AddChild(const QName& name, bool declare_namespace) {
  auto child = std::make_unique<XmlElement>(name, declare_namespace);
  // Taken before ownership moves on; the node itself stays where it is, so the reference holds
  // while the child is in the tree.
  XmlElement& added = *child;
  AddElement(std::move(child));
  return added;
}

XmlElement& XmlElement::FindOrAddNamedChild(const QName& name) {
  XmlElement* child = FirstNamed(name);
  return child ? *child : AddChild(name);
}

// `predecessor` must be null or a child of this element, since nothing checks it.
void XmlElement::InsertChildAfter(XmlChild* predecessor, std::unique_ptr<XmlChild> child) {
  if (!child) return;
  // Also right for an empty list, where both are null. Inserting at the front of a longer one
  // leaves the last pointer alone.
  if (predecessor == last_child_) last_child_ = child.get();
  std::unique_ptr<XmlChild>& link = LinkAfter(predecessor);
  // The rest of the list goes to the new child first; overwriting the link while it still held
  // them would destroy those nodes.
  child->next_ = std::move(link);
  link = std::move(child);
}

void XmlElement::RemoveChildAfter(XmlChild* predecessor) {
  std::unique_ptr<XmlChild>& link = LinkAfter(predecessor);
  if (!link) return;
  // Compared while the node still exists. Removing the only child sets the last pointer to null.
  if (link.get() == last_child_) last_child_ = predecessor;
  link = std::move(link->next_);
}

// By value, because the name may be that of a child.
void XmlElement::ClearNamedChildren(QName name) {
  // Moves only past children that stay. In a, b, b, c, clearing b holds it at a through both
  // removals, because the link after a then leads to the next candidate.
  XmlChild* predecessor = nullptr;
  while (XmlChild* child = LinkAfter(predecessor).get()) {
    if (!child->IsText() && child->AsElement()->Name() == name) {
      RemoveChildAfter(predecessor);
    } else {
      predecessor = child;
    }
  }
}

void XmlElement::ClearChildren() {
  while (first_child_) RemoveChildAfter(nullptr);
}

// In <a><b><c/></b></a>, depth 1 from a gives b, and depth 2 gives c, as does 5, since c has no
// children. Zero or less gives this element.
XmlElement& XmlElement::Descend(int depth) {
  XmlElement* element = this;
  for (; depth > 0 && element->last_child_ && !element->last_child_->IsText(); --depth) {
    element = element->last_child_->AsElement();
  }
  return *element;
}

// Gives the owning pointer itself, by reference, so that callers can relink through it; it is gone
// once `predecessor` is destroyed.
std::unique_ptr<XmlChild>& XmlElement::LinkAfter(XmlChild* predecessor) {
  return predecessor ? predecessor->next_ : first_child_;
}

}  // namespace xmpp
