// Drives expat over a byte stream that arrives in pieces, and resolves namespace prefixes. Every
// document is UTF-8: one that begins or declares itself as another encoding is an error. A parser
// and its handler belong to one thread; the handler neither feeds, resets nor destroys the parser.

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xmpp/markup_boundary.h"
#include "xmpp/qname.h"
#include "xmpp/xmlns_stack.h"

struct XML_ParserStruct;

namespace xmpp {

// Errors are expat's codes. These are the ones that we raise ourselves.
inline constexpr int kXmlSyntaxError = 2;
inline constexpr int kXmlIncorrectEncoding = 19;

class XmlParseContext {
 public:
  // QN_EMPTY when the prefix is not bound. `name` ends in a NUL, as the parser reports it.
  virtual QName ResolveQName(const char* name, bool is_attribute) = 0;
  // Only the first error counts; nothing but it is reported afterwards.
  virtual void RaiseError(int error) = 0;

 protected:
  ~XmlParseContext() = default;
};

// Names come as they were written, with their prefixes.
class XmlParseHandler {
 public:
  // `attributes` holds names and values in turn, and ends with a null.
  virtual void StartElement(XmlParseContext& context, const char* name,
                            const char** attributes) = 0;
  virtual void EndElement(XmlParseContext& context, const char* name) = 0;
  virtual void CharacterData(XmlParseContext& context, std::string_view text) = 0;
  virtual void Error(XmlParseContext& context, int error) = 0;

 protected:
  ~XmlParseHandler() = default;
};

class XmlParser {
 public:
  // Parses one whole document.
  static void ParseXml(XmlParseHandler* handler, std::string_view text);

  explicit XmlParser(XmlParseHandler* handler);
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;
  ~XmlParser();

  // False from the first error, which the handler hears of once, until Reset. All that `bytes`
  // complete is reported before it returns; an unfinished tag, comment or the like waits for its
  // end.
  bool Parse(std::string_view bytes, bool is_final);
  // Makes ready for a new document.
  void Reset();

 private:
  class ParseContext final : public XmlParseContext {
   public:
    QName ResolveQName(const char* name, bool is_attribute) override;
    void RaiseError(int error) override;
    int RaisedError() const { return error_; }

    void StartElement() {
      namespaces_.PushFrame();
      declares_.push_back(false);
    }
    void StartNamespace(std::string_view prefix, std::string_view ns) {
      namespaces_.AddXmlns(prefix, ns);
      declares_.back() = true;
      ++declarations_;
    }
    void EndElement() {
      namespaces_.PopFrame();
      if (declares_.back()) ++declarations_;
      declares_.pop_back();
    }
    size_t declarations() const { return namespaces_.declarations().size(); }
    void Reset();

   private:
    // The same few names come in every stanza, and each costs a search among the declarations
    // and then in the pool of names. One that was resolved under the same declarations as now is
    // taken from here.
    struct Resolved {
      static constexpr size_t kLongest = 30;
      uint64_t declarations = 0;  // Never the current count while empty.
      bool is_attribute = false;
      uint8_t size = 0;
      char text[kLongest] = {};
      QName name;
    };
    static constexpr size_t kResolved = 32;

    QName Resolve(std::string_view name, bool is_attribute);
    Resolved& CacheEntry(const char* name, bool is_attribute);

    XmlnsStack namespaces_;
    std::vector<bool> declares_;  // For each open element, whether it declared a namespace.
    uint64_t declarations_ = 1;   // Grows with every change to those in force.
    std::unique_ptr<std::array<Resolved, kResolved>> resolved_;
    int error_ = 0;
  };

  void Configure();
  bool BeginsAsUtf8(std::string_view bytes);
  void Feed(std::string_view bytes, bool is_final);
  void BeginAnotherDocument();
  void ForgetUnfinished();
  void Stop();
  void OnStartTag(const char* name, const char** attributes);
  void OnEndTag(const char* name);
  void OnCharacterData(const char* text, int length);
  void OnXmlDeclaration(const char* version, const char* encoding, int standalone);
  void OnDocumentType(const char* name, const char* system_id, const char* public_id,
                      int has_internal_subset);

  // The expat callback that calls `method`, unless an error has been raised.
  template <auto method, typename... Args>
  static void Forward(void* parser, Args... args);

  ParseContext context_;
  XML_ParserStruct* expat_;
  XmlParseHandler* const handler_;
  bool error_sent_ = false;
  size_t open_elements_ = 0;
  // Of the names of elements and attributes, those that expat has seen in its document, and of
  // the bytes, those that it has been fed. A stream may go on in a new document of expat's, which
  // reopens the root's tag unreported.
  size_t names_ = 0;
  size_t fed_bytes_ = 0;
  size_t restart_at_ = 0;  // Where a new document begins, in bytes fed.
  std::string root_tag_;
  bool reopening_ = false;
  bool is_final_ = false;
  // Of the document's first bytes, which tell its encoding, those seen so far.
  static constexpr size_t kLeadingBytes = 2;
  size_t leading_bytes_ = 0;
  MarkupBoundary boundary_;
  std::string unfinished_;  // Bytes of markup whose end has not come yet.
};

}  // namespace xmpp
