// The lines that the lab peer reads and writes: words with a space between them. Inside a word a
// space, a control character or '%' is written as '%' and two hexadecimal digits, and the empty
// word is a lone '%'.

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace peer {

using Words = std::vector<std::string>;

// The first word of the line that answers a command.
inline constexpr char kAnswer[] = "=";

inline std::string JoinWords(const Words& words) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    if (word.empty()) line += '%';
    for (const unsigned char byte : word) {
      if (byte > ' ' && byte != '%') {
        line += static_cast<char>(byte);
      } else {
        line += {'%', kDigits[byte / 16], kDigits[byte % 16]};
      }
    }
  }
  return line;
}

inline Words SplitWords(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  Words words(1);
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      words.emplace_back();
    } else if (line[i] != '%') {
      words.back() += line[i];
    } else if (i + 2 < line.size() && line[i + 1] != ' ') {
      words.back() += static_cast<char>(std::stoi(std::string(line.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    }
  }
  return words;
}

}  // namespace peer
