/*
 * Parses, checks, compares and hashes addresses. Text is cut into three parts, which go through
 * one checking constructor; a refused part leaves the record null. The other methods read that
 * record, which copies share and nothing changes once it is built, and treat null as three empty
 * parts.
 */
#include "xmpp/jid.h"

#include <algorithm>

#include "base/text/ascii.h"
#include "xmpp/constants.h"

namespace xmpp {
namespace {

constexpr size_t kMaxPartLength = 1023;
constexpr size_t kMaxLabelLength = 63;
constexpr size_t kNone = std::string_view::npos;

// Peers accept the control bytes above this one, so we do too.
constexpr unsigned char kLastForbiddenControl = 0x17;
constexpr unsigned char kDelete = 0x7F;

constexpr auto kIsResourceByte = [](unsigned char c) {
  return c > kLastForbiddenControl && c != kDelete;
};

constexpr auto kIsNodeByte = [](unsigned char c) {
  return kIsResourceByte(c) && c != ' ' && c != '"' && c != '&' && c != '\'' && c != '/' &&
         c != ':' && c != '<' && c != '>' && c != '@';
};

// Bytes above 0x7F pass, so a UTF-8 domain is taken as it is, without conversion to its ASCII
// form.
constexpr auto kIsLabelByte = [](unsigned char c) {
  return base::IsAsciiAlphanumeric(static_cast<char>(c)) || c == '-' || c > kDelete;
};

template <typename Predicate>
bool IsMadeOf(std::string_view text, size_t max_length, Predicate allowed) {
  // Lengths are in bytes, not characters. Empty text passes, which is what makes node and resource
  // optional.
  return text.size() <= max_length && std::all_of(text.begin(), text.end(), allowed);
}

bool IsValidLabel(std::string_view label) {
  return !label.empty() && label.front() != '-' && label.back() != '-' &&
         IsMadeOf(label, kMaxLabelLength, kIsLabelByte);
}

bool IsValidDomain(std::string_view domain) {
  if (domain.size() > kMaxPartLength) return false;
  // Checks the label before each dot and leaves the last for the return. "a..b" and "a." fail on
  // an empty label.
  for (size_t dot = domain.find('.'); dot != kNone; dot = domain.find('.')) {
    if (!IsValidLabel(domain.substr(0, dot))) return false;
    domain.remove_prefix(dot + 1);
  }
  return IsValidLabel(domain);
}

}  // namespace

struct JidData {
  JidData(std::string_view node, std::string_view domain, std::string_view resource)
      : node(node), domain(domain), resource(resource) {
    // The parameter hides the member of the same name, hence the this.
    for (char& c : this->domain) c = base::ToLowerAscii(c);
  }

  std::string node;
  std::string domain;
  std::string resource;
};

Jid::Jid(std::string_view text) {
  // The slash is sought first, since a resource may contain '@' and more slashes: "a@b/c@d" gives
  // node "a", domain "b" and resource "c@d".
  const size_t slash = text.find('/');
  const std::string_view resource = slash == kNone ? "" : text.substr(slash + 1);
  const std::string_view bare = text.substr(0, slash);
  const size_t at = bare.find('@');
  *this = at == kNone ? Jid("", bare, resource)
                      : Jid(bare.substr(0, at), bare.substr(at + 1), resource);
}

Jid::Jid(std::string_view node, std::string_view domain, std::string_view resource) {
  if (IsMadeOf(node, kMaxPartLength, kIsNodeByte) && IsValidDomain(domain) &&
      IsMadeOf(resource, kMaxPartLength, kIsResourceByte)) {
    data_ = std::make_shared<JidData>(node, domain, resource);
  }
}

Jid::Jid(bool special, std::string_view text) {
  // The empty domain is what keeps this JID invalid, though it is not empty().
  if (special) data_ = std::make_shared<JidData>(text, "", "");
}

const std::string& Jid::Node() const { return data_ ? data_->node : STR_EMPTY(); }
const std::string& Jid::Domain() const { return data_ ? data_->domain : STR_EMPTY(); }
const std::string& Jid::Resource() const { return data_ ? data_->resource : STR_EMPTY(); }

Jid Jid::BareJid() const {
  if (!IsValid()) return {};
  if (data_->resource.empty()) return *this;
  Jid bare;
  bare.data_ = std::make_shared<JidData>(data_->node, data_->domain, "");
  return bare;
}

std::string Jid::Str() const {
  std::string text;
  if (!IsValid()) return text;
  // The 2 is for '@' and '/'.
  text.reserve(data_->node.size() + data_->domain.size() + data_->resource.size() + 2);
  if (!data_->node.empty()) text.append(data_->node).push_back('@');
  text.append(data_->domain);
  if (!data_->resource.empty()) text.append(1, '/').append(data_->resource);
  return text;
}

bool Jid::operator==(const Jid& other) const {
  // BareEquals has already told a null record from a real one, which Resource() alone would not.
  return BareEquals(other) && Resource() == other.Resource();
}

bool Jid::BareEquals(const Jid& other) const {
  if (data_ == other.data_) return true;
  return data_ && other.data_ && data_->node == other.data_->node &&
         data_->domain == other.data_->domain;
}

int Jid::Compare(const Jid& other) const {
  if (data_ == other.data_) return 0;
  if (!data_) return -1;
  if (!other.data_) return 1;
  if (const int order = data_->node.compare(other.data_->node)) return order;
  if (const int order = data_->domain.compare(other.data_->domain)) return order;
  return data_->resource.compare(other.data_->resource);
}

uint32_t Jid::Hash() const {
  uint32_t hash = 0;
  for (const std::string* part : {&Node(), &Domain(), &Resource()}) {
    // Going through int8_t gives the same hash whether char is signed or not. "ab" as a domain
    // gives 97 * 5 + 98 = 583. Nothing marks where a part ends, so unequal JIDs may collide.
    for (const char c : *part) hash = hash * 5 + static_cast<uint32_t>(static_cast<int8_t>(c));
  }
  return hash;
}

}  // namespace xmpp
