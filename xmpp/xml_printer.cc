/*
 * Walks an element tree depth first and appends its markup to a borrowed string. Print opens a
 * frame on the namespace stack, which PrintStartTag fills with the element's own declarations and
 * then with generated ones, so names are formatted against the prefixes in force at that point.
 * Text and attribute values pass through AppendEscaped, which substitutes entities or U+FFFD as
 * the context asks. Declarations given to the constructor lie beneath the frames, so one printer
 * can serve several elements in turn.
 */
#include "xmpp/xml_printer.h"

#include "base/text/utf.h"
#include "xmpp/constants.h"

namespace xmpp {
namespace {

constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

enum class Context { kCdata, kText, kAttribute };

// Empty means that the character is written as it is. In text '>' gets an entity too, so that a
// literal "]]>" cannot appear there; inside CDATA entities are not recognised.
std::string_view EntityFor(char c, Context context) {
  if (context == Context::kCdata) return {};
  switch (c) {
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '&':
      return "&amp;";
    case '"':
      return context == Context::kAttribute ? "&quot;" : "";
    default:
      return {};
  }
}

// XML 1.0 cannot carry the others even as numeric references, so the caller has to replace them.
bool IsXmlCharacter(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// `length` counts bytes and is at least 1 even for a bad sequence, which keeps AppendEscaped's
// loop moving.
struct Character {
  size_t length;
  bool allowed;
};

// The UTF-8 sequence that `text` begins with. A byte that begins none counts alone.
Character ReadCharacter(std::string_view text) {
  // Indexed by sequence length, to refuse overlong forms: two bytes that decode to 0x2F fall below
  // 0x80.
  constexpr char32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t c = static_cast<unsigned char>(text[0]);
  const size_t length = c < 0x80 ? 1 : base::Utf8Decode(text, &c);
  if (length == 0) return {1, false};
  return {length, c >= kSmallestOfLength[length] && IsXmlCharacter(c)};
}

bool IsDeclaration(const XmlAttr& attr) {
  return attr.Name() == QN_XMLNS || attr.Name().Namespace() == NS_XMLNS;
}

// XML's own namespaces have fixed prefixes and may not be declared. Servers still pass a stranger's
// "xml:" names on with such declarations, and close the stream of whoever echoes one.
bool IsForbiddenDeclaration(const XmlAttr& attr) {
  return IsDeclaration(attr) && (attr.Value() == NS_XML || attr.Value() == NS_XMLNS);
}

void AppendEscaped(std::string& out, std::string_view text, Context context) {
  // Bytes from `copied` up to `at` are unchanged and not yet written. For "a<b" as text, the step
  // at 1 writes "a" and the entity and sets `copied` to 2; the last append adds "b".
  size_t copied = 0;
  for (size_t at = 0; at < text.size();) {
    const Character character = ReadCharacter(text.substr(at));
    const std::string_view substitute =
        character.allowed ? EntityFor(text[at], context) : kReplacementCharacter;
    if (!substitute.empty()) {
      out.append(text.substr(copied, at - copied)).append(substitute);
      copied = at + character.length;
    }
    at += character.length;
  }
  out.append(text.substr(copied));
}

}  // namespace

std::string EscapeXml(std::string_view value) {
  std::string escaped;
  // The attribute context escapes all that text needs and the double quote besides, so the result
  // fits both places.
  AppendEscaped(escaped, value, Context::kAttribute);
  return escaped;
}

void XmlPrinter::PrintXml(std::string& out, const XmlElement& element,
                          std::span<const std::string_view> in_force) {
  XmlPrinter(out, in_force).Print(element);
}

XmlPrinter::XmlPrinter(std::string& out, std::span<const std::string_view> in_force) : out_(out) {
  // Added outside any frame, so Print's PopFrame leaves them in force. A last prefix without a
  // namespace is ignored.
  for (size_t i = 0; i + 1 < in_force.size(); i += 2) {
    namespaces_.AddXmlns(in_force[i], in_force[i + 1]);
  }
}

void XmlPrinter::Print(const XmlElement& element) {
  namespaces_.PushFrame();
  PrintStartTag(element);
  if (element.FirstChild()) {
    out_ += '>';
    for (const XmlChild& child : element.Children()) {
      if (child.IsText()) {
        PrintText(element, child.AsText()->Text());
      } else {
        Print(*child.AsElement());
      }
    }
    out_ += "</";
    // Must come before PopFrame, while a prefix declared by this element still resolves.
    namespaces_.FormatQName(element.Name(), /*is_attribute=*/false, out_);
    out_ += '>';
  } else {
    out_ += "/>";
  }
  namespaces_.PopFrame();
}

void XmlPrinter::PrintStartTag(const XmlElement& element) {
  // The element's own declarations go first, so that prefixes are generated only for what they
  // leave uncovered. Both steps precede the name, which may use a prefix declared in its own tag.
  DeclareOwnNamespaces(element);
  // Declarations from here on are generated and written after the attributes; the element's own
  // are already among its attributes.
  const size_t first_generated = namespaces_.declarations().size();
  DeclareMissingNamespaces(element);

  out_ += '<';
  namespaces_.FormatQName(element.Name(), /*is_attribute=*/false, out_);
  for (const XmlAttr& attr : element.Attrs()) {
    if (IsForbiddenDeclaration(attr)) continue;
    out_ += ' ';
    namespaces_.FormatQName(attr.Name(), /*is_attribute=*/true, out_);
    PrintValue(attr.Value());
  }
  for (const auto& generated : namespaces_.declarations().subspan(first_generated)) {
    // An empty prefix is generated only to take back an inherited default, for an element in no
    // namespace.
    out_.append(generated.prefix.empty() ? " xmlns" : " xmlns:").append(generated.prefix);
    PrintValue(generated.ns);
  }
}

void XmlPrinter::DeclareOwnNamespaces(const XmlElement& element) {
  for (const XmlAttr& attr : element.Attrs()) {
    if (!IsDeclaration(attr) || IsForbiddenDeclaration(attr)) continue;
    namespaces_.AddXmlns(attr.Name() == QN_XMLNS ? "" : attr.Name().LocalPart(), attr.Value());
  }
}

void XmlPrinter::DeclareMissingNamespaces(const XmlElement& element) {
  const std::string_view ns = element.Name().Namespace();
  // An element in no namespace that declares a default of its own cannot also take it back.
  if (!ns.empty() || !element.HasAttr(QN_XMLNS)) {
    namespaces_.AddNewPrefix(ns, /*is_attribute=*/false);
  }
  for (const XmlAttr& attr : element.Attrs()) {
    // With a default of "jabber:iq:roster" the element's name needs nothing, but an attribute in
    // that namespace gets "ros" if it is free. A second such attribute finds that prefix and adds
    // nothing.
    namespaces_.AddNewPrefix(attr.Name().Namespace(), /*is_attribute=*/true);
  }
}

void XmlPrinter::PrintValue(std::string_view value) {
  out_ += "=\"";
  AppendEscaped(out_, value, Context::kAttribute);
  out_ += '"';
}

void XmlPrinter::PrintText(const XmlElement& parent, std::string_view text) {
  // Peers expect the extension data of a presence as a real CDATA section.
  if (parent.Name() == QN_STATUS && text.starts_with(kCdataOpen) && text.ends_with(kCdataClose)) {
    // The markers cannot overlap, as one ends in '[' and the other begins with ']', so both
    // removals stay within the text.
    text.remove_prefix(kCdataOpen.size());
    text.remove_suffix(kCdataClose.size());
    return PrintCdata(text);
  }
  AppendEscaped(out_, text, Context::kText);
}

// A closing marker inside the content is spread over two sections, so that it closes nothing.
void XmlPrinter::PrintCdata(std::string_view content) {
  // Runs at least once, so that empty content still gives an empty section.
  do {
    const size_t marker = content.find(kCdataClose);
    // Keeps the two brackets and leaves '>' for the next section: "a]]>b" is split into "a]]" and
    // ">b".
    const std::string_view section =
        marker == std::string_view::npos ? content : content.substr(0, marker + 2);
    out_ += kCdataOpen;
    AppendEscaped(out_, section, Context::kCdata);
    out_ += kCdataClose;
    content.remove_prefix(section.size());
  } while (!content.empty());
}

}  // namespace xmpp
