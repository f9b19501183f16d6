#include "xmpp/xmpp_stanza_parser.h"

#include <algorithm>
#include <utility>

#include "base/io/log.h"

namespace xmpp {
namespace {

// Also how far beyond the limit a stanza can get unnoticed.
constexpr size_t kSliceBytes = 4096;

}  // namespace

void XmppStanzaParser::Parse(std::string_view bytes) {
  while (!bytes.empty() && !failed_) {
    if (stanza_bytes_ == kMaxStanzaBytes) {
      LOG(kError) << "The server sent a stanza of more than " << kMaxStanzaBytes << " bytes";
      failed_ = true;
      builder_.Reset();
      return handler_->XmlError();
    }
    const size_t length = std::min({bytes.size(), kSliceBytes, kMaxStanzaBytes - stanza_bytes_});
    SetStanzaBytes(stanza_bytes_ + length);
    parser_.Parse(bytes.substr(0, length), /*is_final=*/false);
    bytes.remove_prefix(length);
  }
}

void XmppStanzaParser::Reset() {
  parser_.Reset();
  builder_.Reset();
  depth_ = 0;
  SetStanzaBytes(0);
  failed_ = false;
}

void XmppStanzaParser::SetStanzaBytes(size_t bytes) {
  stanza_bytes_ = bytes;
  builder_.LimitTree(XmlBuilder::TreeLimitFor(bytes));
}

void XmppStanzaParser::StartElement(XmlParseContext& context, const char* name,
                                    const char** attributes) {
  if (depth_++ > 0) return builder_.StartElement(context, name, attributes);

  SetStanzaBytes(0);
  const std::unique_ptr<XmlElement> header = XmlBuilder::BuildElement(context, name, attributes);
  if (!header) return context.RaiseError(kXmlSyntaxError);
  handler_->StartStream(*header);
}

void XmppStanzaParser::EndElement(XmlParseContext& context, const char* name) {
  if (--depth_ == 0) return handler_->EndStream();
  builder_.EndElement(context, name);
  if (depth_ > 1) return;

  SetStanzaBytes(0);
  if (std::unique_ptr<XmlElement> stanza = builder_.CreateElement()) {
    handler_->Stanza(std::move(stanza));
  } else if (builder_.refusal() == XmlBuilder::Refusal::kTooDeep) {
    LOG_LIMITED(kWarning) << "Dropped a stanza nested deeper than " << XmlBuilder::kMaxDepth
                          << " levels";
  } else {
    LOG_LIMITED(kWarning) << "Dropped a stanza whose tree would take more than "
                          << XmlBuilder::kTreeBytesPerTextByte << " times its bytes";
  }
}

void XmppStanzaParser::CharacterData(XmlParseContext& context, std::string_view text) {
  if (depth_ > 1) return builder_.CharacterData(context, text);
  SetStanzaBytes(0);  // Keep-alives belong to no stanza.
}

void XmppStanzaParser::Error(XmlParseContext& /*context*/, int /*error*/) {
  failed_ = true;
  builder_.Reset();
  handler_->XmlError();
}

}  // namespace xmpp
