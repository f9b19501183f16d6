// Cuts what a client writes into its literal pieces: stream headers, stanzas and the stream's end.
// It shares no code with the library's parser, and trusts its input to be well-formed.

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test {

class StreamSplitter {
 public:
  // The pieces that these bytes complete.
  std::vector<std::string> Feed(std::string_view bytes);

 private:
  std::string pending_;
  size_t scanned_ = 0;
  int depth_ = 0;
};

// The value, still escaped, of an attribute of the first tag; empty when it has none.
std::string AttributeOf(std::string_view stanza, std::string_view name);

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

}  // namespace test
