// The name=value lists of HTTP headers: authentication challenges and ranges.

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

// In the order of the text, duplicates kept.
using HttpAttributeList = std::vector<std::pair<std::string, std::string>>;

// Any text parses. A bare word, such as a scheme or a Base64 token with its padding, is a name with
// an empty value.
HttpAttributeList HttpParseAttributes(std::string_view text);

// Finds the first attribute of exactly this name. Every out-parameter may be null.
bool HttpHasAttribute(const HttpAttributeList& attributes, std::string_view name,
                      std::string* value);
bool HttpHasNthAttribute(const HttpAttributeList& attributes, size_t index, std::string* name,
                         std::string* value);

std::string HttpQuoteString(std::string_view text);

}  // namespace base
