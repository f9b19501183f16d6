// The tree that every stanza is made of. An element owns its attributes and its children, and a
// copy is deep. Text is held unescaped, as UTF-8. A tree belongs to one thread at a time.
//
//   XmlElement iq(QN_IQ);
//   iq.SetAttr(QN_TYPE, STR_SET).SetAttr(QN_ID, id);
//   XmlElement& item = iq.AddChild(QN_ROSTER_QUERY, kDeclareNamespace).AddChild(QN_ROSTER_ITEM);
//   item.SetAttr(QN_JID, jid).AddTextChild(QN_ROSTER_GROUP, "Friends");
//
//   for (const XmlElement& group : item.Elements(QN_ROSTER_GROUP)) Use(group.BodyText());

#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "xmpp/node_cache.h"
#include "xmpp/qname.h"

namespace xmpp {

class XmlElement;
class XmlText;

// The element carries an "xmlns" attribute for its own namespace, and so prints without a prefix.
inline constexpr bool kDeclareNamespace = true;

// Lets range-for walk linked nodes; `Step` gives the one after a node, or null.
template <typename Node, typename Step>
class XmlRange {
 public:
  struct End {};
  struct Iterator {
    const Node& operator*() const { return *node; }
    void operator++() { node = (*step)(*node); }
    bool operator!=(End) const { return node != nullptr; }

    const Node* node;
    const Step* step;
  };

  XmlRange(const Node* first, Step step) : first_(first), step_(step) {}
  Iterator begin() const { return {first_, &step_}; }
  End end() const { return {}; }

 private:
  const Node* first_;
  Step step_;
};

class XmlChild {
 public:
  XmlChild& operator=(const XmlChild&) = delete;
  virtual ~XmlChild() = default;

  static void* operator new(size_t size) { return NodeCache::Take(size); }
  static void operator delete(void* block, size_t size) { NodeCache::Give(block, size); }

  bool IsText() const { return is_text_; }
  // Null for a node of the other kind.
  const XmlElement* AsElement() const;
  XmlElement* AsElement();
  const XmlText* AsText() const;
  XmlText* AsText();

  const XmlChild* NextChild() const { return next_.get(); }
  XmlChild* NextChild() { return next_.get(); }

 protected:
  explicit XmlChild(bool is_text) : is_text_(is_text) {}
  // A copy has no siblings.
  XmlChild(const XmlChild& other) : is_text_(other.is_text_) {}

 private:
  friend class XmlElement;

  std::unique_ptr<XmlChild> next_;
  const bool is_text_;
};

class XmlText final : public XmlChild {
 public:
  explicit XmlText(std::string_view text) : XmlChild(/*is_text=*/true), text_(text) {}

  const std::string& Text() const { return text_; }
  void SetText(std::string_view text) { text_ = text; }
  void AddText(std::string_view text) { text_ += text; }
  void AddParsedText(const char* bytes, size_t length) { text_.append(bytes, length); }

 private:
  std::string text_;
};

class XmlAttr {
 public:
  XmlAttr(const QName& name, std::string_view value) : name_(name), value_(value) {}
  XmlAttr(const XmlAttr& other) : XmlAttr(other.name_, other.value_) {}

  static void* operator new(size_t size) { return NodeCache::Take(size); }
  static void operator delete(void* block, size_t size) { NodeCache::Give(block, size); }

  const XmlAttr* NextAttr() const { return next_.get(); }
  const QName& Name() const { return name_; }
  const std::string& Value() const { return value_; }

 private:
  friend class XmlElement;

  std::unique_ptr<XmlAttr> next_;
  const QName name_;
  std::string value_;
};

class XmlElement final : public XmlChild {
 public:
  explicit XmlElement(const QName& name, bool declare_namespace = false);
  XmlElement(const XmlElement& other);
  XmlElement(XmlElement&& other) noexcept;
  ~XmlElement() override;

  // Null unless `text` is one well-formed element, nested no deeper than 128 levels, whose tree
  // does not outgrow the text (XmlBuilder::TreeLimitFor).
  static std::unique_ptr<XmlElement> ForStr(std::string_view text);
  std::string Str() const;
  // Appends to `out`. `in_force` lists the prefixes and namespaces, in turn, already declared
  // there.
  void Print(std::string& out, std::span<const std::string_view> in_force) const;

  const QName& Name() const { return name_; }

  // Attributes. What is missing reads as null or as the empty string.

  const XmlAttr* FirstAttr() const { return first_attr_.get(); }
  const XmlAttr* FindAttr(const QName& name) const;
  const std::string& Attr(const QName& name) const;
  bool HasAttr(const QName& name) const { return FindAttr(name) != nullptr; }
  // Leaves `value` alone when the attribute is missing.
  bool GetAttr(const QName& name, std::string* value) const;
  auto Attrs() const {
    return XmlRange(FirstAttr(), [](const XmlAttr& attr) { return attr.NextAttr(); });
  }

  // Children.

  const XmlChild* FirstChild() const { return first_child_.get(); }
  XmlChild* FirstChild() { return first_child_.get(); }
  const XmlElement* FirstElement() const;
  XmlElement* FirstElement();
  const XmlElement* NextElement() const;
  XmlElement* NextElement();
  const XmlElement* FirstNamed(const QName& name) const;
  XmlElement* FirstNamed(const QName& name);
  const XmlElement* NextNamed(const QName& name) const;
  XmlElement* NextNamed(const QName& name);
  const XmlElement* FirstWithNamespace(std::string_view ns) const;
  const XmlElement* NextWithNamespace(std::string_view ns) const;
  const QName& FirstElementName() const;
  // The text of the only child; empty when there are several or it is an element.
  const std::string& BodyText() const;
  // The body text of the first child of that name.
  const std::string& TextNamed(const QName& name) const;

  auto Children() const {
    return XmlRange(FirstChild(), [](const XmlChild& child) { return child.NextChild(); });
  }
  auto Elements() const {
    return XmlRange(FirstElement(), [](const XmlElement& child) { return child.NextElement(); });
  }
  auto Elements(const QName& name) const {
    return XmlRange(FirstNamed(name),
                    [](const XmlElement& child) { return child.NextNamed(child.Name()); });
  }

  // Changes that return this element, for chaining. A `depth` first descends that many times into
  // the last child, or as far as the last children are elements.

  // Appends, even when the name is already there.
  XmlElement& AddAttr(const QName& name, std::string_view value, int depth = 0);
  XmlElement& SetAttr(const QName& name, std::string_view value);
  XmlElement& ClearAttr(const QName& name);
  // A null child is ignored.
  XmlElement& AddElement(std::unique_ptr<XmlElement> child, int depth = 0);
  XmlElement& AddElement(XmlElement child, int depth = 0);
  // Joins the text that the element ends with, if any.
  XmlElement& AddText(std::string_view text, int depth = 0);
  XmlElement& AddParsedText(const char* bytes, size_t length) { return AddText({bytes, length}); }
  // Replaces all children.
  XmlElement& SetBodyText(std::string_view text);
  // Appends <name>text</name>.
  XmlElement& AddTextChild(const QName& name, std::string_view text);

  // Changes that return the child.

  XmlElement& AddChild(const QName& name, bool declare_namespace = false);
  XmlElement& FindOrAddNamedChild(const QName& name);

  // A null `predecessor` stands for the front.
  void InsertChildAfter(XmlChild* predecessor, std::unique_ptr<XmlChild> child);
  void RemoveChildAfter(XmlChild* predecessor);
  void ClearNamedChildren(QName name);
  void ClearChildren();

 private:
  XmlElement& Descend(int depth);
  std::unique_ptr<XmlChild>& LinkAfter(XmlChild* predecessor);

  const QName name_;
  std::unique_ptr<XmlAttr> first_attr_;
  XmlAttr* last_attr_ = nullptr;
  std::unique_ptr<XmlChild> first_child_;
  XmlChild* last_child_ = nullptr;
};

inline const XmlElement* XmlChild::AsElement() const {
  return is_text_ ? nullptr : static_cast<const XmlElement*>(this);
}
inline XmlElement* XmlChild::AsElement() {
  return is_text_ ? nullptr : static_cast<XmlElement*>(this);
}
inline const XmlText* XmlChild::AsText() const {
  return is_text_ ? static_cast<const XmlText*>(this) : nullptr;
}
inline XmlText* XmlChild::AsText() { return is_text_ ? static_cast<XmlText*>(this) : nullptr; }

}  // namespace xmpp
