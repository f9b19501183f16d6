#include "xmpp/markup_boundary.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "base/text/ascii.h"

namespace xmpp {
namespace {

constexpr std::string_view kCommentOpener = "--";
constexpr std::string_view kCdataOpener = "[CDATA[";

// A byte that cannot be part of an entity's name or a character reference ends it as ";" would,
// for expat to refuse. Bytes from 0x80 belong to names in other scripts.
bool InReference(char byte) {
  return base::IsAsciiAlphanumeric(byte) || byte == '#' || byte == '-' || byte == '.' ||
         byte == '_' || byte == ':' || static_cast<unsigned char>(byte) >= 0x80;
}

// The bytes at which text and tags may change state, as a table for the loops that pass over the
// rest.
enum ByteRole : uint8_t { kEndsText = 1, kEndsTagRun = 2 };

constexpr std::array<uint8_t, 256> kByteRoles = [] {
  std::array<uint8_t, 256> roles{};
  roles['<'] |= kEndsText;
  roles['&'] |= kEndsText;
  roles['\''] |= kEndsTagRun;
  roles['"'] |= kEndsTagRun;
  roles['>'] |= kEndsTagRun;
  return roles;
}();

const char* Skip(const char* at, const char* end, ByteRole stop) {
  while (at != end && !(kByteRoles[static_cast<uint8_t>(*at)] & stop)) ++at;
  return at;
}

const char* Find(const char* at, const char* end, char byte) {
  const void* found = std::memchr(at, byte, end - at);
  return found ? static_cast<const char*>(found) : end;
}

}  // namespace

// Text, tags and quoted values, which are nearly all of a stream, are passed over by the loops
// here and in PassTag; every other state goes byte by byte.
size_t MarkupBoundary::Scan(std::string_view bytes) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* at = begin;
  size_t ready = 0;
  while (at != end) {
    switch (state_) {
      case State::kText:
        at = Skip(at, end, kEndsText);
        if (at == end) return bytes.size();
        ready = at - begin;
        if (*at++ == '&') {
          state_ = State::kReference;
          continue;
        }
        state_ = State::kMarkup;
        if (at == end || *at == '!' || *at == '?') continue;
        [[fallthrough]];
      case State::kMarkup:
        if (*at == '!' || *at == '?') break;
        matched_ = 0;
        state_ = State::kTag;
        [[fallthrough]];
      case State::kTag:
        at = PassTag(at, end);
        if (state_ == State::kText) ready = at - begin;
        continue;
      case State::kQuote:
        at = Find(at, end, quote_);
        if (at == end) return ready;
        ++at;
        state_ = quoted_in_;
        continue;
      default:
        break;
    }
    Step(*at++);
    if (state_ == State::kText) ready = at - begin;
  }
  return state_ == State::kText ? bytes.size() : ready;
}

const char* MarkupBoundary::PassTag(const char* at, const char* end) {
  for (;;) {
    at = Skip(at, end, kEndsTagRun);
    if (at == end) return end;
    if (*at == '>') {
      state_ = State::kText;
      return at + 1;
    }
    quote_ = *at++;
    at = Find(at, end, quote_);
    if (at == end) {
      quoted_in_ = State::kTag;
      state_ = State::kQuote;
      return end;
    }
    ++at;
  }
}

void MarkupBoundary::Step(char byte) {
  switch (state_) {
    case State::kText:
      if (byte == '<') state_ = State::kMarkup;
      if (byte == '&') state_ = State::kReference;
      return;
    case State::kReference:
      if (byte == ';') {
        state_ = State::kText;
      } else if (!InReference(byte)) {
        state_ = State::kText;
        Step(byte);
      }
      return;
    case State::kMarkup:
      matched_ = 0;
      if (byte == '!') {
        state_ = State::kBang;
      } else if (byte == '?') {
        state_ = State::kInstruction;
      } else {
        state_ = State::kTag;
        Step(byte);
      }
      return;
    case State::kTag:
    case State::kDeclaration:
      if (byte == '\'' || byte == '"') {
        quoted_in_ = state_;
        quote_ = byte;
        state_ = State::kQuote;
      } else if (byte == '>' || (byte == '[' && state_ == State::kDeclaration)) {
        state_ = State::kText;
      }
      return;
    case State::kQuote:
      if (byte == quote_) state_ = quoted_in_;
      return;
    case State::kBang:
      return StepBang(byte);
    case State::kComment:
      return StepClosing(byte, '-', 2);
    case State::kCdata:
      return StepClosing(byte, ']', 2);
    case State::kInstruction:
      return StepClosing(byte, '?', 1);
  }
}

void MarkupBoundary::StepBang(char byte) {
  if (matched_ == 0) opener_ = byte == '[' ? kCdataOpener : kCommentOpener;
  if (byte != opener_[matched_]) {
    state_ = State::kDeclaration;
    return Step(byte);
  }
  if (++matched_ < opener_.size()) return;
  state_ = opener_ == kCdataOpener ? State::kCdata : State::kComment;
  matched_ = 0;
}

void MarkupBoundary::StepClosing(char byte, char mark, size_t count) {
  if (byte == mark) {
    if (matched_ < count) ++matched_;
    return;
  }
  if (byte == '>' && matched_ == count) state_ = State::kText;
  matched_ = 0;
}

}  // namespace xmpp
