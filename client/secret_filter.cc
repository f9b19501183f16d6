#include "client/secret_filter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "client/constants.h"

namespace client {
namespace {

// Of elements and attributes alike, in any namespace. The last one holds a download's token.
constexpr std::string_view kSecretNames[] = {"password", "pwd", "token", "offline-fileinfo"};
constexpr std::string_view kCdataName = STR_CDATA_START.substr(1);
constexpr size_t kLongestName = SecretFilter::kLongestName;
constexpr int kClosingBrackets = 2;

static_assert(kCdataName.size() <= kLongestName);
static_assert(std::all_of(std::begin(kSecretNames), std::end(kSecretNames),
                          [](std::string_view name) { return name.size() <= kLongestName; }));

bool IsSecret(std::string_view local_name) {
  // Most names are of another length than any secret one.
  constexpr uint32_t kSecretLengths = [] {
    uint32_t lengths = 0;
    for (const std::string_view name : kSecretNames) lengths |= 1u << name.size();
    return lengths;
  }();
  if (local_name.size() > kLongestName || !(kSecretLengths & (1u << local_name.size()))) {
    return false;
  }
  return std::count(std::begin(kSecretNames), std::end(kSecretNames), local_name) != 0;
}

constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// What a byte may do in a tag, as bits of a table.
enum ByteRole : uint8_t {
  kEndsTagName = 1,        // The name of the tag may end, or change.
  kEndsAttributeName = 2,  // Between its values, the tag may end or change.
  kOutsideNames = 4,       // Never part of an attribute's name.
};

constexpr std::array<uint8_t, 256> kByteRoles = [] {
  std::array<uint8_t, 256> roles{};
  for (const char c : std::string_view("<>/:")) roles[static_cast<uint8_t>(c)] |= kEndsTagName;
  for (const char c : std::string_view(" \t\r\n")) {
    roles[static_cast<uint8_t>(c)] |= kEndsTagName | kOutsideNames;
  }
  for (const char c : std::string_view("<>/:\"'")) {
    roles[static_cast<uint8_t>(c)] |= kEndsAttributeName;
  }
  roles['='] |= kOutsideNames;
  return roles;
}();

constexpr bool Has(char c, ByteRole role) { return kByteRoles[static_cast<uint8_t>(c)] & role; }

const char* Find(const char* at, const char* end, char byte) {
  const void* found = std::memchr(at, byte, end - at);
  return found ? static_cast<const char*>(found) : end;
}

const char* FindEither(const char* at, const char* end, char one, char other) {
  while (at != end && *at != one && *at != other) ++at;
  return at;
}

}  // namespace

std::string SecretFilter::Apply(std::string_view chunk) {
  std::string out;
  out.reserve(chunk.size());
  Run</*trace=*/true>(chunk, &out);
  return out;
}

void SecretFilter::Follow(std::string_view chunk) { Run</*trace=*/false>(chunk, nullptr); }

// Most bytes change nothing but the name so far, or nothing at all: text, values, and the names
// of tags and attributes. They are taken a run at a time, and so are the bytes that most often end
// a run. Any other is taken alone.
template <bool trace>
void SecretFilter::Run(std::string_view chunk, std::string* out) {
  const char* at = chunk.data();
  const char* const end = at + chunk.size();
  while (at != end) {
    const bool shown = trace && secret_depth_ == 0;
    const char* stop = at;
    switch (place_) {
      case Place::kText:
        stop = Find(at, end, '<');
        if (shown) out->append(at, stop);
        if (stop == end) return;
        if (trace) *out += '<';
        StartTag();
        at = stop + 1;
        if (at == end) return;
        stop = at;
        [[fallthrough]];
      case Place::kTagName:
        // The first byte of a name may make it markup, which may turn out to open a CDATA section.
        if (markup_) break;
        if (!name_.empty()) {
          if (name_.front() == kCdataName.front()) break;
        } else if (*at == '!' || *at == '?') {
          break;
        } else if (*at == '/' && !closing_) {
          closing_ = true;
          if (trace) *out += '/';
          ++at;
          continue;
        }
        while (stop != end && !Has(*stop, kEndsTagName)) ++stop;
        name_.Add(at, stop);
        if (trace) out->append(at, stop);
        at = stop;
        if (at == end) return;
        if (*at != '>' && !IsSpace(*at)) break;
        secret_tag_ = !closing_ && IsSecret(name_.view());
        place_ = Place::kTag;
        name_.Clear();
        if (*at == '>') {
          if (trace) *out += '>';
          EndTag();
          ++at;
          continue;
        }
        if (shown) *out += *at;
        stop = ++at;
        [[fallthrough]];
      case Place::kTag:
        at = PassTag<trace>(at, end, out);
        if (at == end) return;
        if (place_ == Place::kText) continue;
        break;
      case Place::kValue:
        at = PassValue<trace>(at, end, out);
        if (at == end) return;
        if (place_ == Place::kTag) continue;
        break;
      case Place::kCdata:
        break;
    }
    Take(*at, out);
    ++at;
  }
}

// Attributes and their values, up to the end of the tag, a byte that must be taken alone, or the
// end of the bytes. What is left there is the byte to take next.
template <bool trace>
const char* SecretFilter::PassTag(const char* at, const char* end, std::string* out) {
  const bool shown = trace && secret_depth_ == 0;
  for (;;) {
    const char* stop = at;
    for (; stop != end && !Has(*stop, kEndsAttributeName); ++stop) {
      if (!Has(*stop, kOutsideNames)) name_.Add(*stop);
    }
    if (shown) out->append(at, stop);
    at = stop;
    if (at == end) return end;
    if (*at == '>') {
      if (trace) *out += '>';
      EndTag();
      return at + 1;
    }
    if (*at == '/') {
      if (trace) *out += '/';
      self_closing_ = true;
      ++at;
      continue;
    }
    if (*at != '"' && *at != '\'') return at;
    if (shown) *out += *at;
    place_ = Place::kValue;
    quote_ = *at;
    secret_value_ = IsSecret(name_.view());
    at = PassValue<trace>(at + 1, end, out);
    if (at == end || place_ != Place::kTag) return at;
  }
}

// Up to and past the quote that ends the value, or else to the end of the bytes or a byte that
// must be taken alone.
template <bool trace>
const char* SecretFilter::PassValue(const char* at, const char* end, std::string* out) {
  const bool shown = trace && secret_depth_ == 0;
  // Only a trace finds its feet at a "<" in a value; following the stream, the quote ends it.
  const char* const stop = trace ? FindEither(at, end, quote_, '<') : Find(at, end, quote_);
  if (shown && !secret_value_) out->append(at, stop);
  if (stop == end || *stop != quote_) return stop;
  if (shown) *out += quote_;
  place_ = Place::kTag;
  name_.Clear();
  return stop + 1;
}

void SecretFilter::Name::Add(const char* from, const char* to) {
  const size_t count = std::min<size_t>(to - from, kKept - size_);
  std::memcpy(bytes_ + size_, from, count);
  size_ += count;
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
  name_.Clear();
  closing_ = markup_ = self_closing_ = secret_tag_ = false;
}

void SecretFilter::TakeInTagName(char c) {
  if (IsSpace(c) || c == '>' || (c == '/' && (!name_.empty() || markup_))) {
    secret_tag_ = !closing_ && !markup_ && IsSecret(name_.view());
    place_ = Place::kTag;
    name_.Clear();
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
    name_.Clear();
  } else {
    name_.Add(c);
  }
  if (name_.view() == kCdataName) place_ = Place::kCdata;
}

void SecretFilter::TakeInTag(char c) {
  if (c == '>') {
    EndTag();
  } else if (c == '/') {
    self_closing_ = true;
  } else if (c == '"' || c == '\'') {
    place_ = Place::kValue;
    quote_ = c;
    secret_value_ = IsSecret(name_.view());
  } else if (c == ':') {
    name_.Clear();
  } else if (c != '=' && !IsSpace(c)) {
    name_.Add(c);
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
    name_.Clear();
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
