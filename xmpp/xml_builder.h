// Builds an element tree from what a parser reports, on that parser's thread.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "xmpp/xml_element.h"
#include "xmpp/xml_parser.h"

namespace xmpp {

class XmlBuilder final : public XmlParseHandler {
 public:
  // Trees are copied, printed and destroyed by recursion, so a deeper one is not built at all.
  static constexpr size_t kMaxDepth = 128;

  // An element, an attribute and a text node take some hundred bytes each, besides their texts and
  // their names, while a few bytes of text can make one. So a tree may take about this many times
  // the bytes of its text, and a fixed allowance for the small ones. Honest documents stay within
  // it: a large data form, all short elements with names of their own, takes some fourteen times.
  static constexpr size_t kTreeBytesPerTextByte = 16;
  static constexpr size_t kTreeAllowance = 1024 * 1024;
  // The memory that a tree of `text_bytes` may take.
  static size_t TreeLimitFor(size_t text_bytes);

  // Why the last root was given up.
  enum class Refusal { kNone, kTooDeep, kTooLarge };

  void StartElement(XmlParseContext& context, const char* name, const char** attributes) override;
  void EndElement(XmlParseContext& context, const char* name) override;
  void CharacterData(XmlParseContext& context, std::string_view text) override;
  void Error(XmlParseContext& context, int error) override;

  // From now on, a tree that would take more memory than this is given up: the rest of it is read,
  // and not built. Unlimited at first.
  void LimitTree(size_t bytes) { tree_limit_ = bytes; }
  // Hands the root over. Null when there is none, or it was given up.
  std::unique_ptr<XmlElement> CreateElement();
  Refusal refusal() const { return refusal_; }
  void Reset();

 private:
  // One element without children, whose names are charged as they are made. Null when a prefix is
  // not bound or an attribute repeats, which is raised as an error, and when the tree is given up.
  std::unique_ptr<XmlElement> BuildElement(XmlParseContext& context, const char* name,
                                           const char** attributes);
  // Forgets the tree; `open` of its elements are still to end.
  void GiveUp(Refusal refusal, size_t open);
  // False, and the tree given up, when it would outgrow its limit.
  bool Charge(size_t bytes, size_t open);

  std::unique_ptr<XmlElement> root_;
  std::vector<XmlElement*> open_;
  size_t skipped_depth_ = 0;  // The open elements of a tree that was given up.
  size_t tree_bytes_ = 0;     // Roughly, what the root in hand takes.
  size_t tree_limit_ = SIZE_MAX;
  bool in_text_ = false;  // The text that comes next joins a text node.
  Refusal refusal_ = Refusal::kNone;
};

}  // namespace xmpp
