// The boundary passes over text, tags and values in loops of their own. Here it is held against a
// plain copy that steps through every byte, on random streams cut at random places.

#include "xmpp/markup_boundary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace xmpp {
namespace {

// Every byte in turn, as the boundary was first written.
class ByteByByteBoundary {
 public:
  // Gives the length of the chunk's prefix that ends outside any open markup or reference. State
  // carries over between calls, so one stream's chunks must come in order: "ab<c" gives 2, then
  // "d>e" gives 3, its whole length. A chunk that lies wholly within one tag gives 0.
  size_t Scan(std::string_view bytes) {
    size_t ready = 0;
    for (size_t at = 0; at < bytes.size(); ++at) {
      if (state_ == State::kText) ready = at;
      Step(bytes[at]);
      if (state_ == State::kText) ready = at + 1;
    }
    return state_ == State::kText ? bytes.size() : ready;
  }

 private:
  enum class State {
    kText,
    kReference,
    kMarkup,
    kTag,
    kQuote,
    kBang,
    kComment,
    kCdata,
    kInstruction,
    kDeclaration
  };

  // The cast is needed because isalnum is undefined for negative values. Bytes from 0x80 up count
  // as part of the name, so UTF-8 names don't end a reference early.
  static bool InReference(char byte) {
    return std::isalnum(static_cast<unsigned char>(byte)) ||
           std::string_view("#-._:").find(byte) != std::string_view::npos ||
           static_cast<unsigned char>(byte) >= 0x80;
  }

  void Step(char byte) {
    switch (state_) {
      case State::kText:
        if (byte == '<') state_ = State::kMarkup;
        if (byte == '&') state_ = State::kReference;
        return;
      case State::kReference:
        if (byte == ';') {
          state_ = State::kText;
        } else if (!InReference(byte)) {
          // The byte that breaks off a reference is judged again as text, so a '<' still opens
          // markup. In "a&<b" both changes happen within one Step, Scan sees no kText between
          // them, and the result stays 1, the offset of '&'.
          state_ = State::kText;
          Step(byte);
        }
        return;
      case State::kMarkup:
        // A declaration can leave a count behind: "<!-x>" ends with 1. Without this reset, a
        // following "<?>" would pass for a complete instruction.
        matched_ = 0;
        if (byte == '!') {
          state_ = State::kBang;
        } else if (byte == '?') {
          state_ = State::kInstruction;
        } else {
          state_ = State::kTag;
          Step(byte);
        }
        return;
      case State::kTag:
      case State::kDeclaration:
        if (byte == '\'' || byte == '"') {
          // Quotes hide '>', so "<b a='>'>" ends only at its last byte. The state to return to is
          // kept because '[' ends a declaration but not a tag.
          quoted_in_ = state_;
          quote_ = byte;
          state_ = State::kQuote;
        } else if (byte == '>' || (byte == '[' && state_ == State::kDeclaration)) {
          // After "<!DOCTYPE x [" the bracketed declarations are scanned as markup of their own,
          // and the closing "]>" is plain text.
          state_ = State::kText;
        }
        return;
      case State::kQuote:
        if (byte == quote_) state_ = quoted_in_;
        return;
      case State::kBang:
        if (matched_ == 0) opener_ = byte == '[' ? "[CDATA[" : "--";
        if (byte != opener_[matched_]) {
          // Only the mismatching byte is stepped again, as it may be a quote or the closing '>'.
          // "<!D" gets here on 'D', "<!-x" on 'x'.
          state_ = State::kDeclaration;
          return Step(byte);
        }
        if (++matched_ < opener_.size()) return;
        state_ = opener_ == "[CDATA[" ? State::kCdata : State::kComment;
        // The counter now serves the closing marks. Left at 2, it would let "<!-->" close the
        // comment at once.
        matched_ = 0;
        return;
      case State::kComment:
        return StepClosing(byte, '-', 2);
      case State::kCdata:
        return StepClosing(byte, ']', 2);
      case State::kInstruction:
        return StepClosing(byte, '?', 1);
    }
  }

  // The count stops at its limit, so "--->" closes a comment just as "-->" does, while the space
  // in "-- >" sets it back to 0.
  void StepClosing(char byte, char mark, size_t count) {
    if (byte == mark) {
      if (matched_ < count) ++matched_;
      return;
    }
    if (byte == '>' && matched_ == count) state_ = State::kText;
    matched_ = 0;
  }

  State state_ = State::kText;
  State quoted_in_ = State::kTag;
  char quote_ = '\0';
  std::string_view opener_;
  size_t matched_ = 0;
};

std::string RandomStream(std::mt19937& random) {
  static const std::vector<std::string> kPieces = {"<",          ">",
                                                   "/",          "'",
                                                   "\"",         "=",
                                                   " ",          "&",
                                                   ";",          "&amp;",
                                                   "&#x3e;",     "&a",
                                                   "!",          "?",
                                                   "[",          "]",
                                                   "-",          "--",
                                                   "<!--",       "-->",
                                                   "<![CDATA[",  "]]>",
                                                   "<?",         "?>",
                                                   "<!DOCTYPE",  "x",
                                                   "text",       "<message to='a@b/c' id=\"1\">",
                                                   "</message>", "<body>",
                                                   "</body>",    "<b/>",
                                                   " a='>'",     std::string(40, 'n')};
  std::uniform_int_distribution<size_t> piece(0, kPieces.size() - 1);
  std::string stream;
  for (int count = std::uniform_int_distribution(1, 60)(random); count > 0; --count) {
    stream += kPieces[piece(random)];
  }
  return stream;
}

TEST(MarkupBoundaryTest, FindsWhatAByteByByteScanFindsWhereverTheStreamIsCut) {
  std::mt19937 random(2024);
  for (int round = 0; round < 20'000; ++round) {
    const std::string stream = RandomStream(random);
    // Results depend on the chunks that came before, so each stream gets a fresh pair, and the
    // assertion stops at the first chunk where they differ.
    MarkupBoundary boundary;
    ByteByByteBoundary reference;
    for (size_t from = 0; from < stream.size();) {
      const size_t length = std::uniform_int_distribution<size_t>(1, 40)(random);
      const std::string_view chunk = std::string_view(stream).substr(from, length);
      ASSERT_EQ(boundary.Scan(chunk), reference.Scan(chunk))
          << "stream: " << stream << "\nchunk at " << from << ": " << chunk;
      from += chunk.size();
    }
  }
}

}  // namespace
}  // namespace xmpp
