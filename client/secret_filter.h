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

  // Of any secret name, and of the opening of a CDATA section.
  static constexpr size_t kLongestName = 16;

 private:
  enum class Place { kText, kTagName, kTag, kValue, kCdata };

  // The local part of a name so far, cut short once it is longer than any secret one.
  class Name {
   public:
    void Clear() { size_ = 0; }
    void Add(char c) {
      if (size_ < kKept) bytes_[size_++] = c;
    }
    void Add(const char* from, const char* to);
    bool empty() const { return size_ == 0; }
    char front() const { return bytes_[0]; }
    std::string_view view() const { return {bytes_, size_}; }

   private:
    static constexpr size_t kKept = kLongestName + 1;

    char bytes_[kKept] = {};
    size_t size_ = 0;
  };

  // With `trace`, these append to `out` what is shown.
  template <bool trace>
  void Run(std::string_view chunk, std::string* out);
  template <bool trace>
  const char* PassTag(const char* at, const char* end, std::string* out);
  template <bool trace>
  const char* PassValue(const char* at, const char* end, std::string* out);

  void Take(char c, std::string* out);
  void StartTag();
  void TakeInTagName(char c);
  void TakeInTag(char c);
  void EndTag();
  bool TakeInValue(char c);
  void TakeInCdata(char c, std::string* out);

  Place place_ = Place::kText;
  Name name_;                  // The tag's, or the attribute's.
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
