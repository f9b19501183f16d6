#include "client/secret_filter.h"

#include <algorithm>

#include "client/constants.h"

namespace client {
namespace {

// Of elements and attributes alike, in any namespace. The last one holds a download's token.
constexpr std::string_view kSecretNames[] = {"password", "pwd", "token", "offline-fileinfo"};
constexpr std::string_view kCdataName = STR_CDATA_START.substr(1);
constexpr size_t kLongestName = 16;
constexpr std::string_view kSpace = " \t\r\n";
constexpr int kClosingBrackets = 2;

static_assert(kCdataName.size() <= kLongestName);
static_assert(std::all_of(std::begin(kSecretNames), std::end(kSecretNames),
                          [](std::string_view name) { return name.size() <= kLongestName; }));

bool IsSecret(std::string_view local_name) {
  return std::count(std::begin(kSecretNames), std::end(kSecretNames), local_name) != 0;
}

bool IsSpace(char c) { return kSpace.find(c) != std::string_view::npos; }

}  // namespace

std::string SecretFilter::Apply(std::string_view chunk) {
  std::string out;
  out.reserve(chunk.size());
  for (const char c : chunk) Take(c, &out);
  return out;
}

void SecretFilter::Follow(std::string_view chunk) {
  while (!chunk.empty()) {
    // Text and values are most of a stream: in text only a tag, and in a value only its quote, can
    // change what comes after it.
    if (place_ == Place::kText || place_ == Place::kValue) {
      const size_t next = chunk.find(place_ == Place::kText ? '<' : quote_);
      if (next == std::string_view::npos) return;
      chunk.remove_prefix(next);
    }
    Take(chunk.front(), nullptr);
    chunk.remove_prefix(1);
  }
}

void SecretFilter::Take(char c, std::string* out) {
  if (place_ == Place::kCdata) return TakeInCdata(c, out);
  const bool in_secret = secret_depth_ > 0;
  bool shown = !in_secret;
  // It can mean nothing else, so a trace that began in the middle of a stanza finds its feet here.
  if (c == '<') {
    StartTag();
    shown = true;
  } else if (place_ == Place::kTagName) {
    TakeInTagName(c);
    // Inside a secret the names of the tags stay, and their attributes go.
    shown = !in_secret || place_ != Place::kTag || c == '/' || c == '>';
  } else if (place_ == Place::kTag) {
    TakeInTag(c);
    shown = !in_secret || c == '/' || c == '>';
  } else if (place_ == Place::kValue) {
    shown = TakeInValue(c) && !in_secret;
  }
  if (shown && out) *out += c;
}

void SecretFilter::StartTag() {
  place_ = Place::kTagName;
  name_.clear();
  closing_ = markup_ = self_closing_ = secret_tag_ = false;
}

void SecretFilter::TakeInTagName(char c) {
  if (IsSpace(c) || c == '>' || (c == '/' && (!name_.empty() || markup_))) {
    secret_tag_ = !closing_ && !markup_ && IsSecret(name_);
    place_ = Place::kTag;
    name_.clear();
    return TakeInTag(c);
  }
  if (name_.empty() && !closing_ && !markup_) {
    if (c == '/') {
      closing_ = true;
      return;
    }
    markup_ = c == '!' || c == '?';
  }
  if (c == ':' && !markup_) {
    name_.clear();
  } else if (name_.size() <= kLongestName) {
    name_ += c;
  }
  if (name_ == kCdataName) place_ = Place::kCdata;
}

void SecretFilter::TakeInTag(char c) {
  if (c == '>') {
    EndTag();
  } else if (c == '/') {
    self_closing_ = true;
  } else if (c == '"' || c == '\'') {
    place_ = Place::kValue;
    quote_ = c;
    secret_value_ = IsSecret(name_);
  } else if (c == ':') {
    name_.clear();
  } else if (c != '=' && !IsSpace(c) && name_.size() <= kLongestName) {
    name_ += c;
  }
}

void SecretFilter::EndTag() {
  place_ = Place::kText;
  if (markup_ || self_closing_) return;
  if (closing_) {
    if (secret_depth_ > 0) --secret_depth_;
  } else if (secret_depth_ > 0 || secret_tag_) {
    ++secret_depth_;
  }
}

// Whether the value's character may be shown.
bool SecretFilter::TakeInValue(char c) {
  if (c == quote_) {
    place_ = Place::kTag;
    name_.clear();
    return true;
  }
  return !secret_value_;
}

void SecretFilter::TakeInCdata(char c, std::string* out) {
  const bool ends = c == '>' && brackets_ == kClosingBrackets;
  brackets_ = c == ']' ? std::min(brackets_ + 1, kClosingBrackets) : 0;
  if (ends) place_ = Place::kText;
  if (!out) return;
  if (secret_depth_ == 0) {
    *out += c;
  } else if (ends) {
    *out += STR_CDATA_END;
  }
}

}  // namespace client
