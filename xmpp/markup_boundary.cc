#include "xmpp/markup_boundary.h"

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

// A set of three is searched faster like this than with find_first_of.
size_t FindAny(std::string_view bytes, size_t from, char a, char b, char c) {
  for (size_t at = from; at < bytes.size(); ++at) {
    if (bytes[at] == a || bytes[at] == b || bytes[at] == c) return at;
  }
  return std::string_view::npos;
}

}  // namespace

size_t MarkupBoundary::Scan(std::string_view bytes) {
  size_t ready = 0;
  for (size_t at = 0; (at = NextChange(bytes, at)) != std::string_view::npos; ++at) {
    if (state_ == State::kText) ready = at;
    Step(bytes[at]);
    if (state_ == State::kText) ready = at + 1;
  }
  return state_ == State::kText ? bytes.size() : ready;
}

// Long runs of text, tags and values are passed over at the speed of a search.
size_t MarkupBoundary::NextChange(std::string_view bytes, size_t from) const {
  switch (state_) {
    case State::kText:
      return FindAny(bytes, from, '<', '&', '&');
    case State::kTag:
      return FindAny(bytes, from, '\'', '"', '>');
    case State::kQuote:
      return bytes.find(quote_, from);
    default:
      return from < bytes.size() ? from : std::string_view::npos;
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
