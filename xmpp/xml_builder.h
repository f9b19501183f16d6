// Builds an element tree from what a parser reports, on that parser's thread.

#pragma once

#include <memory>
#include <vector>

#include "xmpp/xml_element.h"
#include "xmpp/xml_parser.h"

namespace xmpp {

class XmlBuilder final : public XmlParseHandler {
 public:
  // Trees are copied, printed and destroyed by recursion, so a deeper one is not built at all.
  static constexpr size_t kMaxDepth = 128;

  // One element without children. Null when a prefix is not bound or an attribute repeats.
  static std::unique_ptr<XmlElement> BuildElement(XmlParseContext& context, const char* name,
                                                  const char** attributes);

  void StartElement(XmlParseContext& context, const char* name, const char** attributes) override;
  void EndElement(XmlParseContext& context, const char* name) override;
  void CharacterData(XmlParseContext& context, std::string_view text) override;
  void Error(XmlParseContext& context, int error) override;

  // Hands the root over. Null when there is none, or it was nested too deeply.
  std::unique_ptr<XmlElement> CreateElement();
  void Reset();

 private:
  std::unique_ptr<XmlElement> root_;
  std::vector<XmlElement*> open_;
  size_t skipped_depth_ = 0;  // The open elements of a tree that was given up.
};

}  // namespace xmpp
