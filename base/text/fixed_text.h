// Texts in the fixed-size fields of the records that cross the library's boundary.

#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace base {

// The longest beginning of UTF-8 `text` that has at most `size` bytes and splits no character.
std::string_view CutText(std::string_view text, size_t size);

// Stores as much as fits, with a terminator, and returns its length. An empty field takes nothing.
size_t WriteField(std::span<char> field, std::string_view text);

// Up to the terminator, or the whole field when it has none.
std::string_view ReadField(std::span<const char> field);

// A missing text counts as empty.
inline std::string_view TextOrEmpty(const char* text) { return text ? text : ""; }

}  // namespace base
