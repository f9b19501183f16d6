// A document fed in pieces, the first byte saying how small. Our parser holds an unfinished tag
// back until its end has come; it must still report each element as soon as bare expat does, which
// parses each piece at once.

#include <expat.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "xmpp/xml_parser.h"

namespace {

constexpr size_t kMaxPiece = 16;

struct Counter final : xmpp::XmlParseHandler {
  void StartElement(xmpp::XmlParseContext& /*context*/, const char* /*name*/,
                    const char** /*attributes*/) override {
    ++tags;
  }
  void EndElement(xmpp::XmlParseContext& /*context*/, const char* /*name*/) override { ++tags; }
  void CharacterData(xmpp::XmlParseContext& /*context*/, std::string_view /*text*/) override {}
  void Error(xmpp::XmlParseContext& /*context*/, int /*error*/) override { failed = true; }

  int tags = 0;
  bool failed = false;
};

// Bare expat, stopped where ours refuses a document type.
class Reference {
 public:
  Reference() {
    XML_SetUserData(expat_, this);
    XML_SetReparseDeferralEnabled(expat_, XML_FALSE);
    XML_SetElementHandler(
        expat_,
        [](void* self, const char*, const char**) { ++static_cast<Reference*>(self)->tags; },
        [](void* self, const char*) { ++static_cast<Reference*>(self)->tags; });
    XML_SetStartDoctypeDeclHandler(
        expat_, [](void* self, const char*, const char*, const char*, int) {
          XML_StopParser(static_cast<Reference*>(self)->expat_, XML_FALSE);
        });
  }
  ~Reference() { XML_ParserFree(expat_); }

  bool Parse(std::string_view piece) {
    return XML_Parse(expat_, piece.data(), static_cast<int>(piece.size()), XML_FALSE) ==
           XML_STATUS_OK;
  }

  int tags = 0;

 private:
  const XML_Parser expat_ = XML_ParserCreate(nullptr);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece_size = data[0] % kMaxPiece + 1;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  Counter counter;
  xmpp::XmlParser parser(&counter);
  Reference reference;
  for (size_t at = 0; at < input.size(); at += piece_size) {
    const std::string_view piece = input.substr(at, piece_size);
    parser.Parse(piece, /*is_final=*/false);
    // Ours may find an error later, once the token that holds it has ended.
    if (!reference.Parse(piece) || counter.failed) return 0;
    if (counter.tags != reference.tags) std::abort();
  }
  return 0;
}
