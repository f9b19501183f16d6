// Follows the bytes of a document just far enough to tell where its markup ends. Expat parses an
// unfinished tag again from its start each time more bytes come, so a long one fed in pieces costs
// the square of its length; held back until its end has come, it is parsed once. The XML parser
// owns one, on its thread.
//
// A comment, a CDATA section, a processing instruction and a quoted value may hold anything but
// their own end, so each is followed to it. Whatever breaks the rules is left for expat to refuse.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace xmpp {

class MarkupBoundary {
 public:
  // Reads on after the bytes of the last call. Returns how many of `bytes` complete what can be
  // parsed now: all up to the end of the last token that has ended, and the text after it.
  size_t Scan(std::string_view bytes);
  // The next bytes begin a new document.
  void Reset() { *this = {}; }

 private:
  enum class State : uint8_t {
    kText,
    kReference,    // After "&", up to its ";".
    kMarkup,       // Just after "<".
    kTag,          // A start or end tag.
    kQuote,        // A quoted value in a tag or a declaration.
    kBang,         // "<!", and as much of "--" or "[CDATA[" as has come.
    kComment,      // Up to "-->".
    kCdata,        // Up to "]]>".
    kInstruction,  // "<?", up to "?>".
    kDeclaration,  // Any other "<!", up to its "[" or ">", at which the parser refuses it.
  };

  // In a tag: past the ">" that ends it, values and all, or else to `end`, where the state is the
  // tag's or its value's.
  const char* PassTag(const char* at, const char* end);
  void Step(char byte);
  void StepBang(char byte);
  // For the ends of comments, CDATA sections and instructions: `count` of `mark`, then ">".
  void StepClosing(char byte, char mark, size_t count);

  State state_ = State::kText;
  State quoted_in_ = State::kTag;
  char quote_ = '\0';
  std::string_view opener_;
  size_t matched_ = 0;
};

}  // namespace xmpp
