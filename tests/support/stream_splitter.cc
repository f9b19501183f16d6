/*
 * Cuts an XML stream into top-level pieces by counting tag depth. Feed appends to pending_, takes
 * up the markup where it last stopped and cuts a piece whenever the depth is back at zero. The
 * stream's own tags do not count, so each stanza inside becomes a piece of its own.
 */
#include "tests/support/stream_splitter.h"

namespace test {
namespace {

constexpr size_t kNone = std::string_view::npos;

// The tag or CDATA section that `text` begins with; empty while it is incomplete.
std::string_view FirstMarkup(std::string_view text) {
  const std::string_view closer = text.starts_with("<!") ? "]]>" : ">";
  const size_t end = text.find(closer);
  return end == kNone ? "" : text.substr(0, end + closer.size());
}

int DepthChange(std::string_view markup) {
  if (markup.starts_with("<!") || markup.starts_with("<?") || markup.ends_with("/>") ||
      markup.starts_with("<stream:stream") || markup == "</stream:stream>") {
    return 0;
  }
  return markup.starts_with("</") ? -1 : 1;
}

}  // namespace

std::vector<std::string> StreamSplitter::Feed(std::string_view bytes) {
  pending_ += bytes;
  std::vector<std::string> pieces;
  size_t start = 0;
  // An element that arrives without its closing tag gives nothing and leaves depth_ at 1; the next
  // call resumes at scanned_ and returns it whole.
  for (size_t at = pending_.find('<', scanned_); at != kNone; at = pending_.find('<', scanned_)) {
    const std::string_view markup = FirstMarkup(std::string_view(pending_).substr(at));
    if (markup.empty()) break;
    if (depth_ == 0) start = at;
    scanned_ = at + markup.size();
    depth_ += DepthChange(markup);
    if (depth_ > 0) continue;
    pieces.push_back(pending_.substr(start, scanned_ - start));
    start = scanned_;
  }
  // An unfinished piece moves to index 0, where the next call's `start` begins.
  pending_.erase(0, start);
  scanned_ -= start;
  return pieces;
}

std::string AttributeOf(std::string_view stanza, std::string_view name) {
  const std::string_view tag = FirstMarkup(stanza);
  // The leading space keeps `id` from matching inside `xid=`.
  const std::string opening = ' ' + std::string(name) + '=';
  const size_t at = tag.find(opening);
  if (at == kNone) return {};
  const size_t quote = at + opening.size();
  return std::string(tag.substr(quote + 1, tag.find(tag[quote], quote + 1) - quote - 1));
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search goes on after the inserted text, so replacing "a" with "aa" ends. `from` must not
  // be empty.
  for (size_t at = text.find(from); at != kNone; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace test
