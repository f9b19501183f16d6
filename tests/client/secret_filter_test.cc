// The filter takes runs of bytes at once. Here it is held against a plain copy that takes every
// byte alone, on random streams cut at random places, with the trace starting at a random chunk.

#include "client/secret_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace client {
namespace {

// One byte at a time, as the filter was first written.
class ByteByByteFilter {
 public:
  // The state stays in the members between calls, so a chunk may end inside a tag, a name or a
  // value. "<pass" and then "word>s" give "<pass" and "word>": the name is completed in the second
  // call, which then hides the "s".
  std::string Apply(std::string_view chunk) {
    std::string out;
    for (const char c : chunk) Take(c, &out);
    return out;
  }

  // Passes over text and values, as the filter always has.
  void Follow(std::string_view chunk) {
    // Text bytes change no state, so going straight to the next '<' loses nothing. In a value only
    // its quote is looked for, so a '<' there is passed over, whereas Take opens a tag at it. The
    // streams can hold such values, so SecretFilter has to make the same difference between
    // following and tracing.
    while (!chunk.empty()) {
      if (place_ == Place::kText || place_ == Place::kValue) {
        const size_t next = chunk.find(place_ == Place::kText ? '<' : quote_);
        if (next == std::string_view::npos) return;
        chunk.remove_prefix(next);
      }
      Take(chunk.front(), nullptr);
      chunk.remove_prefix(1);
    }
  }

 private:
  enum class Place { kText, kTagName, kTag, kValue, kCdata };
  static constexpr std::string_view kSecretNames[] = {"password", "pwd", "token",
                                                      "offline-fileinfo"};
  static constexpr std::string_view kCdataName = "![CDATA[";
  // "offline-fileinfo" has exactly 16 bytes. The checks against this limit use <=, so name_ can
  // grow to 17 bytes, and the extra byte keeps a longer name such as "offline-fileinfos" from
  // being taken for the secret one.
  static constexpr size_t kLongestName = 16;

  static bool IsSecret(std::string_view name) {
    return std::count(std::begin(kSecretNames), std::end(kSecretNames), name) != 0;
  }
  static bool IsSpace(char c) { return std::string_view(" \t\r\n").find(c) != std::string::npos; }

  void Take(char c, std::string* out) {
    // This comes before the test for '<', which is plain data inside CDATA and must not open a tag
    // there.
    if (place_ == Place::kCdata) return TakeInCdata(c, out);
    // Read before the byte can change the depth: the '>' of "<password>" still counts as outside
    // the secret, and the '>' of "</password>" as inside it.
    const bool in_secret = secret_depth_ > 0;
    bool shown = !in_secret;
    if (c == '<') {
      place_ = Place::kTagName;
      name_.clear();
      closing_ = markup_ = self_closing_ = secret_tag_ = false;
      shown = true;
    } else if (place_ == Place::kTagName) {
      TakeInTagName(c);
      // In a secret element the names of nested tags stay visible, but neither the space that ends
      // a name nor the attributes do: "<password><a b='1'>t</a></password>" is traced as
      // "<password><a></a></password>".
      shown = !in_secret || place_ != Place::kTag || c == '/' || c == '>';
    } else if (place_ == Place::kTag) {
      TakeInTag(c);
      shown = !in_secret || c == '/' || c == '>';
    } else if (place_ == Place::kValue) {
      // Only the bytes between the quotes of a secret attribute are left out, so "<x pwd='s'>" is
      // traced as "<x pwd=''>".
      bool value_shown = !secret_value_;
      if (c == quote_) {
        place_ = Place::kTag;
        // Without this the next attribute would be judged by a joined name: after a='1' the name
        // pwd would be read as "apwd".
        name_.clear();
        value_shown = true;
      }
      shown = value_shown && !in_secret;
    }
    if (shown && out) *out += c;
  }

  void TakeInTagName(char c) {
    // A '/' directly after '<' marks a closing tag and is handled further down. After a name, or
    // in markup, it ends the name instead.
    if (IsSpace(c) || c == '>' || (c == '/' && (!name_.empty() || markup_))) {
      secret_tag_ = !closing_ && !markup_ && IsSecret(name_);
      place_ = Place::kTag;
      name_.clear();
      // The byte that ends the name is handed on, since a '>' also ends the tag and a '/' also
      // makes it self-closing.
      return TakeInTag(c);
    }
    if (name_.empty() && !closing_ && !markup_) {
      if (c == '/') {
        closing_ = true;
        return;
      }
      markup_ = c == '!' || c == '?';
    }
    if (c == ':' && !markup_) {
      // Drops a namespace prefix, so "p:token" is judged as "token" and "a:b:pwd" as "pwd".
      name_.clear();
    } else if (name_.size() <= kLongestName) {
      name_ += c;
    }
    if (name_ == kCdataName) place_ = Place::kCdata;
  }

  void TakeInTag(char c) {
    if (c == '>') {
      place_ = Place::kText;
      if (markup_ || self_closing_) return;
      if (closing_) {
        // A closing tag outside any secret leaves the depth at zero, so stray ones cannot make it
        // negative.
        if (secret_depth_ > 0) --secret_depth_;
      } else if (secret_depth_ > 0 || secret_tag_) {
        // Within a secret each opened tag counts, whatever its name, so that only the matching
        // closing tag ends the secret: "<pwd><x></x></pwd>" takes the depth through 1, 2, 1 and 0.
        ++secret_depth_;
      }
    } else if (c == '/') {
      self_closing_ = true;
    } else if (c == '"' || c == '\'') {
      place_ = Place::kValue;
      quote_ = c;
      secret_value_ = IsSecret(name_);
    } else if (c == ':') {
      name_.clear();
    } else if (c != '=' && !IsSpace(c) && name_.size() <= kLongestName) {
      name_ += c;
    }
  }

  void TakeInCdata(char c, std::string* out) {
    const bool ends = c == '>' && brackets_ == 2;
    // Capped at two, so that "]]]>" ends the section as well.
    brackets_ = c == ']' ? std::min(brackets_ + 1, 2) : 0;
    if (ends) place_ = Place::kText;
    if (!out) return;
    // Within a secret the brackets are not written as they come, since they may prove to be data.
    // The whole "]]>" is written at its '>', even if the brackets came in an earlier chunk.
    if (secret_depth_ == 0) {
      *out += c;
    } else if (ends) {
      *out += "]]>";
    }
  }

  Place place_ = Place::kText;
  std::string name_;
  bool closing_ = false;
  bool markup_ = false;
  bool self_closing_ = false;
  bool secret_tag_ = false;
  char quote_ = 0;
  bool secret_value_ = false;
  int brackets_ = 0;
  int secret_depth_ = 0;
};

// Mostly well-formed pieces of stanzas, and every byte that the filter's states turn on.
std::string RandomStream(std::mt19937& random) {
  // Near misses belong here too: "tokens" is no secret name, "![CDATA[" may come without its '<',
  // and the run of 20 bytes is longer than name_ can grow.
  static const std::vector<std::string> kPieces = {"<",
                                                   ">",
                                                   "/",
                                                   "</",
                                                   "/>",
                                                   "'",
                                                   "\"",
                                                   "=",
                                                   ":",
                                                   " ",
                                                   "\n",
                                                   "\t",
                                                   "!",
                                                   "?",
                                                   "[",
                                                   "]",
                                                   "]]>",
                                                   "<![CDATA[",
                                                   "![CDATA[",
                                                   "<!--",
                                                   "-->",
                                                   "<?x ",
                                                   "?>",
                                                   "&amp;",
                                                   "x",
                                                   "text",
                                                   "p:",
                                                   "a:b:",
                                                   "password",
                                                   "pwd",
                                                   "token",
                                                   "tokens",
                                                   "offline-fileinfo",
                                                   "body",
                                                   "<message to='a@b/c'>",
                                                   "<password>",
                                                   "</password>",
                                                   "<pwd>",
                                                   "</pwd>",
                                                   "<p:token ",
                                                   "</p:token>",
                                                   " pwd='",
                                                   " password=\"",
                                                   " a='1'",
                                                   "<x xmlns='u/v'>",
                                                   "</x>",
                                                   "<b/>",
                                                   std::string(20, 'n')};
  std::uniform_int_distribution<size_t> piece(0, kPieces.size() - 1);
  std::string stream;
  for (int count = std::uniform_int_distribution(1, 60)(random); count > 0; --count) {
    stream += kPieces[piece(random)];
  }
  return stream;
}

// Cut at random places, followed up to a random chunk and traced from there.
template <typename Filter>
std::string Trace(std::string_view stream, const std::vector<size_t>& cuts, size_t first_traced) {
  Filter filter;
  std::string trace;
  size_t from = 0;
  // There is one chunk more than there are cuts. Cuts of 3 and 3 in a stream of 5 bytes give
  // chunks of 3, 0 and 2 bytes.
  for (size_t chunk = 0; chunk <= cuts.size(); ++chunk) {
    const size_t to = chunk < cuts.size() ? cuts[chunk] : stream.size();
    const std::string_view bytes = stream.substr(from, to - from);
    if (chunk < first_traced) {
      filter.Follow(bytes);
    } else {
      // The bar marks where each chunk begins, so the two filters must agree on the chunk in which
      // a byte is written, not only on the joined text.
      trace += "|" + filter.Apply(bytes);
    }
    from = to;
  }
  return trace;
}

TEST(SecretFilterTest, TracesByteForByteWhatTheFilterOfSingleBytesTraces) {
  // The fixed seed repeats the same numbers from run to run, but the distributions may turn them
  // into other streams with another standard library. A failure therefore prints its stream.
  std::mt19937 random(2024);
  for (int round = 0; round < 20'000; ++round) {
    const std::string stream = RandomStream(random);
    std::vector<size_t> cuts(std::uniform_int_distribution<size_t>(0, 6)(random));
    for (size_t& cut : cuts) cut = std::uniform_int_distribution<size_t>(0, stream.size())(random);
    // Trace needs ascending cuts, because its to - from is unsigned and would wrap. Equal cuts are
    // welcome, as they give empty chunks.
    std::sort(cuts.begin(), cuts.end());
    // The upper bound is the index of the last chunk, so at least one chunk is traced in every
    // round.
    const size_t first_traced = std::uniform_int_distribution<size_t>(0, cuts.size())(random);
    ASSERT_EQ(Trace<SecretFilter>(stream, cuts, first_traced),
              Trace<ByteByByteFilter>(stream, cuts, first_traced))
        << "stream: " << stream << "\nfirst traced: " << first_traced;
  }
}

}  // namespace
}  // namespace client
