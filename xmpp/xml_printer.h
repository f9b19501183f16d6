// Writes an element tree as text, declaring the namespaces that it needs. No text or attribute
// value can make the result ill-formed: what XML cannot carry is written as U+FFFD. Any thread.

#pragma once

#include <span>
#include <string>
#include <string_view>

#include "xmpp/xml_element.h"
#include "xmpp/xmlns_stack.h"

namespace xmpp {

// For those who write XML by hand: `value` as it may stand between double quotes, or as text.
std::string EscapeXml(std::string_view value);

class XmlPrinter {
 public:
  // Appends to `out`. `in_force` lists the prefixes and namespaces, in turn, already declared
  // there.
  static void PrintXml(std::string& out, const XmlElement& element,
                       std::span<const std::string_view> in_force = {});

  // A printer that is kept for many elements in the same place. It borrows `out`.
  XmlPrinter(std::string& out, std::span<const std::string_view> in_force);
  void Print(const XmlElement& element);

 private:
  void PrintStartTag(const XmlElement& element);
  void DeclareOwnNamespaces(const XmlElement& element);
  void DeclareMissingNamespaces(const XmlElement& element);
  void PrintValue(std::string_view value);
  void PrintText(const XmlElement& parent, std::string_view text);
  void PrintCdata(std::string_view content);

  std::string& out_;
  XmlnsStack namespaces_;
};

}  // namespace xmpp
