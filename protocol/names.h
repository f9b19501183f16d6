// Converts between an enumeration and its protocol strings, which are listed in the values' order.

#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace protocol {

using Names = std::span<const std::string_view>;

// The empty text for a value that is not in the list.
template <typename Value>
std::string NameOf(Names names, Value value) {
  const auto index = static_cast<size_t>(value);
  return std::string{index < names.size() ? names[index] : std::string_view()};
}

template <typename Value>
Value ValueOf(Names names, std::string_view name, Value fallback) {
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? fallback : static_cast<Value>(found - names.begin());
}

template <typename Value>
Value ValueOfAnyCase(Names names, std::string_view name, Value fallback) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  const auto found = std::find_if(names.begin(), names.end(), [&](std::string_view candidate) {
    return std::equal(name.begin(), name.end(), candidate.begin(), candidate.end(),
                      [&](char a, char b) { return lower(a) == lower(b); });
  });
  return found == names.end() ? fallback : static_cast<Value>(found - names.begin());
}

}  // namespace protocol
