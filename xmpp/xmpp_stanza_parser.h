// Cuts the XML of a stream into its header, its stanzas and its end. The engine owns it.

#pragma once

#include <memory>
#include <string_view>

#include "xmpp/xml_builder.h"
#include "xmpp/xml_parser.h"

namespace xmpp {

// The header lasts only for the call; a stanza is the handler's.
class XmppStanzaParseHandler {
 public:
  virtual void StartStream(const XmlElement& header) = 0;
  virtual void Stanza(std::unique_ptr<XmlElement> stanza) = 0;
  virtual void EndStream() = 0;
  virtual void XmlError() = 0;

 protected:
  ~XmppStanzaParseHandler() = default;
};

// A stanza that is nested too deeply, or whose tree would outgrow its bytes, is dropped and the
// stream goes on, because any stranger can have one delivered; the rest of it is read, and not
// built. One that is too long is an XML error: it would have to be held to be skipped.
class XmppStanzaParser final : private XmlParseHandler {
 public:
  static constexpr size_t kMaxStanzaBytes = 16 * 1024 * 1024;

  explicit XmppStanzaParser(XmppStanzaParseHandler* handler) : handler_(handler), parser_(this) {}

  void Parse(std::string_view bytes);
  // The next bytes must begin a new stream.
  void Reset();

 private:
  void StartElement(XmlParseContext& context, const char* name, const char** attributes) override;
  void EndElement(XmlParseContext& context, const char* name) override;
  void CharacterData(XmlParseContext& context, std::string_view text) override;
  void Error(XmlParseContext& context, int error) override;

  // Also what bounds the tree of the stanza.
  void SetStanzaBytes(size_t bytes);

  XmppStanzaParseHandler* const handler_;
  XmlParser parser_;
  XmlBuilder builder_;
  int depth_ = 0;
  size_t stanza_bytes_ = 0;  // Of the unfinished stanza, less what came with the end of the last.
  bool failed_ = false;
};

}  // namespace xmpp
