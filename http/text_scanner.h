// Takes a line of a message apart from the left. It borrows the text, and never reads past its end.

#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/text/ascii.h"
#include "base/text/number.h"

namespace base {

class TextScanner {
 public:
  explicit TextScanner(std::string_view text) : rest_(text) {}

  std::string_view rest() const { return rest_; }

  // False, and nothing is taken, unless exactly this comes next.
  bool Skip(std::string_view literal) {
    if (!rest_.starts_with(literal)) return false;
    rest_.remove_prefix(literal.size());
    return true;
  }
  void SkipSpace() { rest_ = TrimLeft(rest_); }

  // These two skip white space first. A number is null when it has no digit or does not fit.
  std::string_view Word(size_t max_length = std::string_view::npos) {
    SkipSpace();
    return Take(std::min(max_length, rest_.find_first_of(kAsciiWhitespace)));
  }
  std::optional<uint32_t> Number() {
    SkipSpace();
    return ParseNumber<uint32_t>(Take(rest_.find_first_not_of("0123456789")));
  }

  // Up to the first of `delimiters`, or to the end.
  std::string_view Until(std::string_view delimiters) {
    return Take(rest_.find_first_of(delimiters));
  }

 private:
  std::string_view Take(size_t length) {
    const std::string_view taken = rest_.substr(0, length);
    rest_.remove_prefix(taken.size());
    return taken;
  }

  std::string_view rest_;
};

}  // namespace base
