#include "xmpp/xml_parser.h"

#include <expat.h>

#include <limits>

#include "base/io/shared_library.h"
#include "base/text/ascii.h"
#include "xmpp/constants.h"

namespace xmpp {
namespace {

static_assert(kXmlSyntaxError == XML_ERROR_SYNTAX);
static_assert(kXmlIncorrectEncoding == XML_ERROR_INCORRECT_ENCODING);

constexpr std::string_view kPrefixDeclaration = "xmlns:";

constexpr size_t kKeptUnfinishedBytes = 64 * 1024;

// Expat keeps some hundred bytes for each element that is open, so three bytes of input that open
// one more would cost fifty times their size. No document of ours nests anywhere near this deep.
constexpr size_t kMaxOpenElements = 64 * 1024;

constexpr char kDeferralSwitch[] = "XML_SetReparseDeferralEnabled";

// Newer expats hold a split tag back until more input comes, which on a stream may be never.
// Distributions add the switch to older versions, so only its presence tells: with no declaration
// in expat.h the call below is not valid, and the constraint fails. The shared library that is
// loaded at run time may still be a later one, which holds tags back as well.
template <typename Parser>
void ReportTagsAtOnce(Parser parser) {
  if constexpr (requires { XML_SetReparseDeferralEnabled(parser, XML_FALSE); }) {
    XML_SetReparseDeferralEnabled(parser, XML_FALSE);
  } else {
    using Switch = XML_Bool(XMLCALL*)(Parser, XML_Bool);
    static const auto set_deferral = reinterpret_cast<Switch>(base::FindSymbolBeside(
        reinterpret_cast<base::LibrarySymbol>(&XML_ParserCreate), kDeferralSwitch));
    if (set_deferral) set_deferral(parser, XML_FALSE);
  }
}

}  // namespace

QName XmlParser::ParseContext::ResolveQName(const char* name, bool is_attribute) {
  Resolved& entry = CacheEntry(name, is_attribute);
  // Compared as it is measured, since most names are found here.
  bool hit = entry.declarations == declarations_ && entry.is_attribute == is_attribute;
  for (size_t at = 0; hit && at < entry.size; ++at) hit = name[at] == entry.text[at];
  if (hit && name[entry.size] == '\0') return entry.name;

  const std::string_view text = name;
  if (text.size() > Resolved::kLongest) return Resolve(text, is_attribute);
  entry.declarations = declarations_;
  entry.is_attribute = is_attribute;
  entry.size = static_cast<uint8_t>(text.copy(entry.text, sizeof entry.text));
  entry.name = Resolve(text, is_attribute);
  return entry.name;
}

XmlParser::ParseContext::Resolved& XmlParser::ParseContext::CacheEntry(const char* name,
                                                                       bool is_attribute) {
  if (!resolved_) resolved_ = std::make_unique<std::array<Resolved, kResolved>>();
  const auto first = static_cast<uint8_t>(name[0]);
  const auto second = first == 0 ? uint8_t{0} : static_cast<uint8_t>(name[1]);
  return (*resolved_)[(first * 7 + second * 3 + (is_attribute ? 1 : 0)) % kResolved];
}

QName XmlParser::ParseContext::Resolve(std::string_view name, bool is_attribute) {
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos) {
    return {is_attribute ? "" : *namespaces_.NsForPrefix(""), name};
  }
  const std::string_view prefix = name.substr(0, colon);
  std::optional<std::string_view> ns = namespaces_.NsForPrefix(prefix);
  // Declaring a reserved prefix is unwise but well-formed, so any stranger can have one delivered.
  if (!ns) ns = namespaces_.DeclaredNs(prefix);
  if (!ns) return QN_EMPTY;
  return {*ns, name.substr(colon + 1)};
}

void XmlParser::ParseContext::RaiseError(int error) {
  if (error_ == 0) error_ = error;
}

void XmlParser::ParseContext::Reset() {
  namespaces_.Reset();
  declares_.clear();
  ++declarations_;
  error_ = 0;
}

void XmlParser::ParseXml(XmlParseHandler* handler, std::string_view text) {
  XmlParser(handler).Parse(text, /*is_final=*/true);
}

XmlParser::XmlParser(XmlParseHandler* handler)
    : expat_(XML_ParserCreate(nullptr)), handler_(handler) {
  Configure();
}

XmlParser::~XmlParser() { XML_ParserFree(expat_); }

bool XmlParser::Parse(std::string_view bytes, bool is_final) {
  if (error_sent_) return false;
  if (is_final) {
    unfinished_ += bytes;
    Feed(unfinished_, is_final);
    ForgetUnfinished();
  } else {
    const size_t ready = boundary_.Scan(bytes);
    if (ready > 0 && !unfinished_.empty()) {
      Feed(unfinished_, is_final);
      ForgetUnfinished();
    }
    Feed(bytes.substr(0, ready), is_final);
    unfinished_ += bytes.substr(ready);
  }
  if (context_.RaisedError() == 0) return true;
  error_sent_ = true;
  handler_->Error(context_, context_.RaisedError());
  return false;
}

void XmlParser::Feed(std::string_view bytes, bool is_final) {
  if (bytes.empty() && !is_final) return;
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    context_.RaiseError(XML_ERROR_NO_MEMORY);
  } else if (XML_Parse(expat_, bytes.data(), static_cast<int>(bytes.size()), is_final) !=
             XML_STATUS_OK) {
    context_.RaiseError(XML_GetErrorCode(expat_));
  }
}

void XmlParser::ForgetUnfinished() {
  unfinished_.clear();
  // Expat has its own copy now, and a long tag is rare.
  if (unfinished_.capacity() > kKeptUnfinishedBytes) unfinished_.shrink_to_fit();
}

void XmlParser::Reset() {
  if (!XML_ParserReset(expat_, nullptr)) {
    XML_ParserFree(expat_);
    expat_ = XML_ParserCreate(nullptr);
  }
  Configure();
  context_.Reset();
  error_sent_ = false;
  open_elements_ = 0;
  boundary_.Reset();
  ForgetUnfinished();
}

template <auto method, typename... Args>
void XmlParser::Forward(void* parser, Args... args) {
  auto* self = static_cast<XmlParser*>(parser);
  if (self->context_.RaisedError() == 0) (self->*method)(args...);
}

void XmlParser::Configure() {
  XML_SetUserData(expat_, this);
  XML_SetElementHandler(expat_, Forward<&XmlParser::OnStartTag>, Forward<&XmlParser::OnEndTag>);
  XML_SetCharacterDataHandler(expat_, Forward<&XmlParser::OnCharacterData>);
  XML_SetXmlDeclHandler(expat_, Forward<&XmlParser::OnXmlDeclaration>);
  XML_SetStartDoctypeDeclHandler(expat_, Forward<&XmlParser::OnDocumentType>);
  ReportTagsAtOnce(expat_);
}

void XmlParser::OnStartTag(const char* name, const char** attributes) {
  if (++open_elements_ > kMaxOpenElements) {
    context_.RaiseError(kXmlSyntaxError);
    XML_StopParser(expat_, XML_FALSE);
    return;
  }
  context_.StartElement();
  for (const char** attribute = attributes; *attribute; attribute += 2) {
    // Most names are not declarations, and the first byte tells most of them.
    if (attribute[0][0] != STR_XMLNS[0]) continue;
    const std::string_view attribute_name = attribute[0];
    const char* value = attribute[1];
    if (attribute_name == STR_XMLNS) {
      context_.StartNamespace("", value);
    } else if (attribute_name.starts_with(kPrefixDeclaration)) {
      if (*value == '\0') return context_.RaiseError(kXmlSyntaxError);
      context_.StartNamespace(attribute_name.substr(kPrefixDeclaration.size()), value);
    }
  }
  handler_->StartElement(context_, name, attributes);
}

void XmlParser::OnEndTag(const char* name) {
  --open_elements_;
  context_.EndElement();
  handler_->EndElement(context_, name);
}

void XmlParser::OnCharacterData(const char* text, int length) {
  handler_->CharacterData(context_, {text, static_cast<size_t>(length)});
}

// Its entities could forge any text, or inflate a few bytes to gigabytes. Expat is stopped at
// once, before it reads a declaration of the internal subset.
void XmlParser::OnDocumentType(const char* /*name*/, const char* /*system_id*/,
                               const char* /*public_id*/, int /*has_internal_subset*/) {
  context_.RaiseError(kXmlSyntaxError);
  XML_StopParser(expat_, XML_FALSE);
}

void XmlParser::OnXmlDeclaration(const char* version, const char* encoding, int standalone) {
  if ((version && std::string_view(version) != "1.0") || standalone == 0) {
    context_.RaiseError(kXmlSyntaxError);
  } else if (encoding && !base::StartsWithIgnoreCase(encoding, "UTF-8")) {
    context_.RaiseError(kXmlIncorrectEncoding);
  }
}

}  // namespace xmpp
