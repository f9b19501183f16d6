#include "client/secret_filter.h"

#include <algorithm>

#include "client/constants.h"

namespace client {
namespace {

// Of elements and attributes alike, in any namespace. The last one holds a download's token.
constexpr std::string_view kSecretNames[] = {"password", "pwd", "token", "offline-fileinfo"};
constexpr std::string_view kSpace = " \t\r\n";
constexpr int kClosingBrackets = 2;

bool IsSecret(std::string_view name) {
  if (name.starts_with('/')) return false;
  const std::string_view local_name = name.substr(name.rfind(':') + 1);
  return std::count(std::begin(kSecretNames), std::end(kSecretNames), local_name) != 0;
}

bool IsSpace(char c) { return kSpace.find(c) != std::string_view::npos; }

}  // namespace

std::string SecretFilter::Apply(std::string_view chunk) {
  std::string out;
  out.reserve(chunk.size());
  for (const char c : chunk) Take(c, out);
  return out;
}

void SecretFilter::Take(char c, std::string& out) {
  if (place_ == Place::kCdata) return TakeInCdata(c, out);
  // It can mean nothing else, so a trace that began in the middle of a stanza finds its feet here.
  if (c == '<') {
    place_ = Place::kTagName;
    name_.clear();
  } else if (place_ == Place::kTagName) {
    TakeInTagName(c);
  } else if (place_ == Place::kTag) {
    TakeInTag(c);
  } else if (place_ == Place::kValue) {
    return TakeInValue(c, out);
  } else if (secret_text_) {
    return;
  }
  out += c;
}

void SecretFilter::TakeInTagName(char c) {
  if (IsSpace(c) || c == '>' || (c == '/' && !name_.empty())) {
    secret_text_ = IsSecret(name_);
    place_ = Place::kTag;
    name_.clear();
    return TakeInTag(c);
  }
  name_ += c;
  if (name_ == STR_CDATA_START.substr(1)) place_ = Place::kCdata;
}

void SecretFilter::TakeInTag(char c) {
  if (c == '>') {
    place_ = Place::kText;
  } else if (c == '/') {
    secret_text_ = false;
  } else if (c == '"' || c == '\'') {
    place_ = Place::kValue;
    quote_ = c;
  } else if (c != '=' && !IsSpace(c)) {
    name_ += c;
  }
}

void SecretFilter::TakeInValue(char c, std::string& out) {
  if (c == quote_) {
    place_ = Place::kTag;
    name_.clear();
  }
  if (!IsSecret(name_)) out += c;
}

void SecretFilter::TakeInCdata(char c, std::string& out) {
  const bool ends = c == '>' && brackets_ == kClosingBrackets;
  brackets_ = c == ']' ? std::min(brackets_ + 1, kClosingBrackets) : 0;
  if (ends) place_ = Place::kText;
  if (!secret_text_) {
    out += c;
  } else if (ends) {
    out += STR_CDATA_END;
  }
}

}  // namespace client
