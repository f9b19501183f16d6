// Leaves passwords and tokens out of one direction of an XML stream, so that it can be logged.
//
// The stream may be cut into chunks anywhere. A filter must see the stream from its start, also
// while nobody traces it, or it cannot know whether a chunk begins inside a secret. Whoever traces
// the stream owns the filter, on that thread.

#pragma once

#include <string>
#include <string_view>

namespace client {

class SecretFilter {
 public:
  // The stream's next bytes, without the texts and the attribute values that are secrets.
  std::string Apply(std::string_view chunk);
  // Only follows the stream, at less cost.
  void Follow(std::string_view chunk);

 private:
  enum class Place { kText, kTagName, kTag, kValue, kCdata };

  template <bool trace>
  void Run(std::string_view chunk, std::string* out);
  // Takes the bytes from `at` on that change nothing but the name so far, and returns the first
  // byte that may. With `trace`, appends what of them is shown to `out`.
  template <bool trace>
  const char* RunEnd(const char* at, const char* end, std::string* out);
  void AddToName(const char* from, const char* to);

  void Take(char c, std::string* out);
  void StartTag();
  void TakeInTagName(char c);
  void TakeInTag(char c);
  void EndTag();
  bool TakeInValue(char c);
  void TakeInCdata(char c, std::string* out);

  Place place_ = Place::kText;
  // The local part of the tag's or the attribute's name so far, cut short once it is longer than
  // any secret one.
  std::string name_;
  bool closing_ = false;       // The tag ends an element.
  bool markup_ = false;        // The tag is a comment, a declaration or an instruction.
  bool self_closing_ = false;  // The tag ends its element, too.
  bool secret_tag_ = false;    // The tag opens a secret element.
  char quote_ = 0;             // Which ends the value.
  bool secret_value_ = false;  // The value is a secret attribute's.
  int brackets_ = 0;           // How much of the end of a CDATA section has been seen.
  // How many elements are open in the outermost secret one, counting itself. All that they hold is
  // secret but their tags' names.
  int secret_depth_ = 0;
};

}  // namespace client
