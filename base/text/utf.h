// UTF-8, in which the library keeps all text, and UTF-16, which Windows wants.

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace base {

// The length of the first sequence, or 0 when it is malformed. Over-long forms and surrogates pass.
size_t Utf8Decode(std::string_view source, char32_t* code_point);
// The length written, without a terminator; 0 when it does not fit or exceeds 21 bits.
size_t Utf8Encode(std::span<char> buffer, char32_t code_point);

// These are strict: whatever is not well-formed Unicode becomes U+FFFD.
std::u16string ToUtf16(std::string_view text);
std::string ToUtf8(std::u16string_view text);
bool IsValidUtf8(std::string_view text);

// What a viewer may take for a command or a line break, or honour to show what follows in another
// order: the C0 and C1 controls with DEL, Unicode's own line and paragraph separators, and its
// bidirectional controls.
bool IsControlCharacter(char32_t c);

}  // namespace base
