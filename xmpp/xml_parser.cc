#include "xmpp/xml_parser.h"

#include <expat.h>

#include <cstring>
#include <limits>

#include "base/io/shared_library.h"
#include "base/text/ascii.h"
#include "xmpp/constants.h"

namespace xmpp {
namespace {

static_assert(kXmlSyntaxError == XML_ERROR_SYNTAX);
static_assert(kXmlIncorrectEncoding == XML_ERROR_INCORRECT_ENCODING);

constexpr std::string_view kPrefixDeclaration = "xmlns:";

// The stream is UTF-8, as is every document that we read; told so, expat follows no declaration of
// another encoding.
constexpr char kEncoding[] = "UTF-8";

constexpr size_t kKeptUnfinishedBytes = 64 * 1024;

// Expat keeps some hundred bytes for each element that is open, so three bytes of input that open
// one more would cost fifty times their size. No document of ours nests anywhere near this deep.
constexpr size_t kMaxOpenElements = 64 * 1024;
// So do we for each namespace declaration in force, with its place in the index, for a dozen bytes
// of input. No document of ours needs more than a few.
constexpr size_t kMaxDeclarations = 256 * 1024;

// Expat keeps each new name of element or attribute for as long as the document lasts, at some
// hundred bytes, and a stream lasts for hours, in which a stranger may send names without end. So
// once this many names have come, expat begins a new document between two children of the root.
constexpr size_t kNamesPerDocument = 64 * 1024;

// Each new document begins with the root's tag again, so the root's name is parsed once more for
// every kNamesPerDocument names, which may take as few bytes each as four; a long one would cost
// many times the bytes between. A stream's root is "stream:stream", under the server's prefix.
constexpr size_t kLongestStreamRootName = 1024;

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
    : expat_(XML_ParserCreate(kEncoding)), handler_(handler) {
  Configure();
}

XmlParser::~XmlParser() { XML_ParserFree(expat_); }

bool XmlParser::Parse(std::string_view bytes, bool is_final) {
  if (error_sent_) return false;
  if (!BeginsAsUtf8(bytes)) {
    context_.RaiseError(kXmlIncorrectEncoding);
  } else if (is_final) {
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

// Expat takes a document for UTF-16 by its first two bytes, whatever encoding it was given: a byte
// order mark, or a zero in either. In UTF-8 none of them can begin a document, and the scanner of
// markup boundaries would read UTF-16 by its bytes, wrongly.
bool XmlParser::BeginsAsUtf8(std::string_view bytes) {
  for (; leading_bytes_ < kLeadingBytes && !bytes.empty(); ++leading_bytes_) {
    const auto byte = static_cast<unsigned char>(bytes[0]);
    if (byte == 0 || (leading_bytes_ == 0 && (byte == 0xFE || byte == 0xFF))) return false;
    bytes.remove_prefix(1);
  }
  return true;
}

void XmlParser::Feed(std::string_view bytes, bool is_final) {
  if (bytes.empty() && !is_final) return;
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    return context_.RaiseError(XML_ERROR_NO_MEMORY);
  }
  is_final_ = is_final;
  for (;;) {
    const size_t start = fed_bytes_;
    fed_bytes_ += bytes.size();
    const XML_Status status =
        XML_Parse(expat_, bytes.data(), static_cast<int>(bytes.size()), is_final);
    if (status == XML_STATUS_OK) return;
    if (status != XML_STATUS_SUSPENDED) return context_.RaiseError(XML_GetErrorCode(expat_));
    // Expat stopped just after an end tag, where the rest begins.
    bytes.remove_prefix(restart_at_ - start);
    BeginAnotherDocument();
  }
}

// The root stays open for us, and for the new document of expat, which never reports its start.
void XmlParser::BeginAnotherDocument() {
  XML_ParserFree(expat_);
  expat_ = XML_ParserCreate(kEncoding);
  Configure();
  names_ = 0;
  reopening_ = true;
  fed_bytes_ = root_tag_.size();
  XML_Parse(expat_, root_tag_.data(), static_cast<int>(root_tag_.size()), XML_FALSE);
  reopening_ = false;
}

void XmlParser::ForgetUnfinished() {
  unfinished_.clear();
  // Expat has its own copy now, and a long tag is rare.
  if (unfinished_.capacity() > kKeptUnfinishedBytes) unfinished_.shrink_to_fit();
}

void XmlParser::Reset() {
  if (!XML_ParserReset(expat_, kEncoding)) {
    XML_ParserFree(expat_);
    expat_ = XML_ParserCreate(kEncoding);
  }
  Configure();
  context_.Reset();
  error_sent_ = false;
  open_elements_ = 0;
  names_ = 0;
  fed_bytes_ = 0;
  root_tag_.clear();
  leading_bytes_ = 0;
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
  if (reopening_) return;
  if (++open_elements_ > kMaxOpenElements) return Stop();
  if (open_elements_ == 1) {
    if (!is_final_ && std::strlen(name) > kLongestStreamRootName) return Stop();
    root_tag_.assign("<").append(name).append(">");
  }
  ++names_;
  context_.StartElement();
  for (const char** attribute = attributes; *attribute; attribute += 2) {
    ++names_;
    // Most names are not declarations, and the first byte tells most of them.
    if (attribute[0][0] != STR_XMLNS[0]) continue;
    const std::string_view attribute_name = attribute[0];
    const char* value = attribute[1];
    const bool is_default = attribute_name == STR_XMLNS;
    if (!is_default && !attribute_name.starts_with(kPrefixDeclaration)) continue;
    if (context_.declarations() == kMaxDeclarations) return Stop();
    if (is_default) {
      context_.StartNamespace("", value);
    } else {
      if (*value == '\0') return context_.RaiseError(kXmlSyntaxError);
      context_.StartNamespace(attribute_name.substr(kPrefixDeclaration.size()), value);
    }
  }
  handler_->StartElement(context_, name, attributes);
}

// Ends the document at once, before expat reads what it must not, or we keep too much.
void XmlParser::Stop() {
  context_.RaiseError(kXmlSyntaxError);
  XML_StopParser(expat_, XML_FALSE);
}

void XmlParser::OnEndTag(const char* name) {
  --open_elements_;
  context_.EndElement();
  handler_->EndElement(context_, name);
  if (open_elements_ != 1 || names_ < kNamesPerDocument || is_final_) return;
  if (context_.RaisedError() != 0) return;
  restart_at_ = static_cast<size_t>(XML_GetCurrentByteIndex(expat_)) +
                static_cast<size_t>(XML_GetCurrentByteCount(expat_));
  XML_StopParser(expat_, XML_TRUE);
}

void XmlParser::OnCharacterData(const char* text, int length) {
  handler_->CharacterData(context_, {text, static_cast<size_t>(length)});
}

// Its entities could forge any text, or inflate a few bytes to gigabytes. Expat is stopped at
// once, before it reads a declaration of the internal subset.
void XmlParser::OnDocumentType(const char* /*name*/, const char* /*system_id*/,
                               const char* /*public_id*/, int /*has_internal_subset*/) {
  Stop();
}

void XmlParser::OnXmlDeclaration(const char* version, const char* encoding, int standalone) {
  if ((version && std::string_view(version) != "1.0") || standalone == 0) {
    context_.RaiseError(kXmlSyntaxError);
  } else if (encoding && !base::EqualsIgnoreCase(encoding, "UTF-8")) {
    context_.RaiseError(kXmlIncorrectEncoding);
  }
}

}  // namespace xmpp
