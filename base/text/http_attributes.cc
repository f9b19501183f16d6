#include "base/text/http_attributes.h"

#include <algorithm>

#include "base/text/ascii.h"

namespace base {
namespace {

constexpr std::string_view kSpaceOrComma = " \t\r\n\v\f,";

std::string_view Take(std::string_view* text, size_t count) {
  const std::string_view taken = text->substr(0, count);
  text->remove_prefix(taken.size());
  return taken;
}

bool Skip(std::string_view* text, char c) {
  if (!text->starts_with(c)) return false;
  text->remove_prefix(1);
  return true;
}

// An "=" with no value behind it is the padding of a Base64 token.
bool EndsName(std::string_view rest) {
  if (rest.empty() || IsAsciiSpace(rest[0])) return true;
  return rest.size() > 1 && rest[0] == '=' && rest[1] != '=' && !IsAsciiSpace(rest[1]);
}

std::string TakeName(std::string_view* text) {
  size_t length = 0;
  while (!EndsName(text->substr(length))) ++length;
  return std::string(Take(text, length));
}

std::string TakeValue(std::string_view* text) {
  if (!Skip(text, '"')) return std::string(Take(text, text->find_first_of(kSpaceOrComma)));
  std::string value;
  while (!text->empty() && !Skip(text, '"')) {
    if (text->size() > 1) Skip(text, '\\');
    value += Take(text, 1);
  }
  return value;
}

}  // namespace

HttpAttributeList HttpParseAttributes(std::string_view text) {
  HttpAttributeList attributes;
  while (true) {
    text = TrimLeft(text);
    if (text.empty()) return attributes;
    auto& [name, value] = attributes.emplace_back();
    name = TakeName(&text);
    if (Skip(&text, '=')) value = TakeValue(&text);
    Skip(&text, ',');
  }
}

bool HttpHasAttribute(const HttpAttributeList& attributes, std::string_view name,
                      std::string* value) {
  const auto found = std::find_if(attributes.begin(), attributes.end(),
                                  [name](const auto& pair) { return pair.first == name; });
  return HttpHasNthAttribute(attributes, found - attributes.begin(), nullptr, value);
}

bool HttpHasNthAttribute(const HttpAttributeList& attributes, size_t index, std::string* name,
                         std::string* value) {
  if (index >= attributes.size()) return false;
  if (name) *name = attributes[index].first;
  if (value) *value = attributes[index].second;
  return true;
}

std::string HttpQuoteString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace base
