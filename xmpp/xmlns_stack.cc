#include "xmpp/xmlns_stack.h"

#include "base/io/check.h"
#include "base/text/ascii.h"
#include "xmpp/constants.h"

namespace xmpp {
namespace {

constexpr char kFallbackPrefix[] = "ns";
constexpr size_t kMaxExtensionLength = 4;
constexpr size_t kMaxWholeWordLength = 4;
constexpr size_t kAbbreviationLength = 3;

// Few enough to be searched faster one by one than through an index.
constexpr size_t kScannedDeclarations = 16;

// Up to this many, a debug build scans the declarations at each lookup and checks the index
// against that; beyond, it checks only each declaration as it is indexed, so that a stanza of many
// costs no more to check than to parse.
constexpr size_t kFullyCheckedDeclarations = 64;

constexpr int kFirstNumber = 2;

bool IsReserved(std::string_view prefix) {
  return !prefix.empty() && base::StartsWithIgnoreCase(prefix, STR_XML);
}

// Until a declaration says otherwise, the empty prefix stands for no namespace.
std::optional<std::string_view> Undeclared(std::string_view prefix) {
  if (prefix.empty()) return "";
  return std::nullopt;
}

}  // namespace

std::string SuggestPrefix(std::string_view ns) {
  const size_t dot = ns.rfind('.');
  if (dot != std::string_view::npos && ns.size() - dot - 1 <= kMaxExtensionLength) {
    ns = ns.substr(0, dot);
  }
  while (!ns.empty() && !base::IsAsciiAlpha(ns.back())) ns.remove_suffix(1);
  size_t start = ns.size();
  while (start > 0 && base::IsAsciiAlpha(ns[start - 1])) --start;

  std::string prefix = base::ToLowerAscii(ns.substr(start));
  if (prefix.size() > kMaxWholeWordLength) prefix.resize(kAbbreviationLength);
  return prefix.empty() || IsReserved(prefix) ? kFallbackPrefix : prefix;
}

void XmlnsStack::PopFrame() {
  if (frames_.empty()) return;
  while (declarations_.size() > frames_.back()) RemoveXmlns();
  frames_.pop_back();
  if (frames_.empty()) next_numbers_.clear();
}

void XmlnsStack::AddXmlns(std::string_view prefix, std::string_view ns) {
  declarations_.push_back({std::string(prefix), std::string(ns)});
  if (lookup_) return Index(declarations_.size() - 1);
  if (declarations_.size() <= kScannedDeclarations) return;
  lookup_.emplace();
  for (size_t at = 0; at < declarations_.size(); ++at) Index(at);
}

// Once made, the index stays until no declaration is left: dropped at the bound, it would be built
// anew each time a stanza crossed it.
void XmlnsStack::RemoveXmlns() {
  if (declarations_.empty()) return;
  if (lookup_) Unindex();
  declarations_.pop_back();
  if (declarations_.empty()) lookup_.reset();
}

void XmlnsStack::Reset() {
  declarations_.clear();
  frames_.clear();
  lookup_.reset();
  next_numbers_.clear();
}

// Whether the printer may write the prefix of a declaration at all: the default namespace has
// none, and a reserved prefix stands for nothing. That a later declaration of the same prefix
// hides it is for Index and Unindex to keep.
bool XmlnsStack::IsWritten(const Declaration& declaration) {
  return !declaration.prefix.empty() && !IsReserved(declaration.prefix);
}

void XmlnsStack::Index(size_t at) {
  const Declaration& declaration = declarations_[at];
  std::vector<size_t>& same_prefix = lookup_->by_prefix[declaration.prefix];
  DCHECK(same_prefix.empty() || same_prefix.back() < at);
  if (IsWritten(declaration)) {
    // The declaration that this one hides has the same prefix, so it is written too, and indexed
    // under its namespace until now.
    if (!same_prefix.empty()) {
      const std::string& hidden_ns = declarations_[same_prefix.back()].ns;
      const auto hidden = lookup_->written_by_ns.find(hidden_ns);
      DCHECK(hidden != lookup_->written_by_ns.end());
      hidden->second.erase(same_prefix.back());
      if (hidden->second.empty()) lookup_->written_by_ns.erase(hidden);
    }
    lookup_->written_by_ns[declaration.ns].insert(at);
  }
  same_prefix.push_back(at);
  // The newest declaration is the one that a scan finds first.
  DCHECK(IndexedNs(declaration.prefix) == declaration.ns);
  DCHECK(!IsWritten(declaration) || IndexedPrefix(declaration.ns) == declaration.prefix);
}

void XmlnsStack::Unindex() {
  const size_t at = declarations_.size() - 1;
  const Declaration& declaration = declarations_[at];
  const auto same_prefix = lookup_->by_prefix.find(declaration.prefix);
  DCHECK(same_prefix != lookup_->by_prefix.end() && same_prefix->second.back() == at);
  same_prefix->second.pop_back();
  // The declaration of the same prefix that this one hid, if any, is in force again.
  std::optional<size_t> revealed;
  if (same_prefix->second.empty()) {
    lookup_->by_prefix.erase(same_prefix);
  } else {
    revealed = same_prefix->second.back();
  }
  if (!IsWritten(declaration)) return;
  const auto written = lookup_->written_by_ns.find(declaration.ns);
  DCHECK(written != lookup_->written_by_ns.end());
  written->second.erase(at);
  if (written->second.empty()) lookup_->written_by_ns.erase(written);
  if (revealed) lookup_->written_by_ns[declarations_[*revealed].ns].insert(*revealed);
}

std::optional<std::string_view> XmlnsStack::NsForPrefix(std::string_view prefix) const {
  if (IsReserved(prefix)) {
    if (prefix == STR_XML) return NS_XML;
    if (prefix == STR_XMLNS) return NS_XMLNS;
    return std::nullopt;
  }
  return DeclaredNs(prefix);
}

std::optional<std::string_view> XmlnsStack::DeclaredNs(std::string_view prefix) const {
  if (!lookup_) return ScannedNs(prefix);
  const std::optional<std::string_view> ns = IndexedNs(prefix);
  DCHECK(declarations_.size() > kFullyCheckedDeclarations || ns == ScannedNs(prefix));
  return ns;
}

std::optional<std::string_view> XmlnsStack::ScannedNs(std::string_view prefix) const {
  for (auto it = declarations_.rbegin(); it != declarations_.rend(); ++it) {
    if (it->prefix == prefix) return it->ns;
  }
  return Undeclared(prefix);
}

std::optional<std::string_view> XmlnsStack::IndexedNs(std::string_view prefix) const {
  const auto found = lookup_->by_prefix.find(prefix);
  if (found == lookup_->by_prefix.end()) return Undeclared(prefix);
  return declarations_[found->second.back()].ns;
}

bool XmlnsStack::PrefixMatchesNs(std::string_view prefix, std::string_view ns) const {
  return NsForPrefix(prefix) == ns;
}

std::optional<std::string_view> XmlnsStack::PrefixForNs(std::string_view ns,
                                                        bool is_attribute) const {
  if (ns == NS_XML) return STR_XML;
  if (ns == NS_XMLNS) return STR_XMLNS;
  if (is_attribute ? ns.empty() : PrefixMatchesNs("", ns)) return "";
  if (!lookup_) return ScannedPrefix(ns);
  const std::optional<std::string_view> prefix = IndexedPrefix(ns);
  DCHECK(declarations_.size() > kFullyCheckedDeclarations || prefix == ScannedPrefix(ns));
  return prefix;
}

std::optional<std::string_view> XmlnsStack::ScannedPrefix(std::string_view ns) const {
  for (auto it = declarations_.rbegin(); it != declarations_.rend(); ++it) {
    // A later declaration of the same prefix may hide this one.
    if (it->ns == ns && IsWritten(*it) && ScannedNs(it->prefix) == ns) return it->prefix;
  }
  return std::nullopt;
}

// The newest, as the scan finds it first.
std::optional<std::string_view> XmlnsStack::IndexedPrefix(std::string_view ns) const {
  const auto found = lookup_->written_by_ns.find(ns);
  if (found == lookup_->written_by_ns.end()) return std::nullopt;
  return declarations_[*found->second.rbegin()].prefix;
}

void XmlnsStack::FormatQName(const QName& name, bool is_attribute, std::string& out) const {
  const std::string_view prefix = PrefixForNs(name.Namespace(), is_attribute).value_or("");
  if (!prefix.empty()) out.append(prefix).push_back(':');
  out.append(name.LocalPart());
}

std::optional<std::string_view> XmlnsStack::AddNewPrefix(std::string_view ns, bool is_attribute) {
  if (PrefixForNs(ns, is_attribute)) return std::nullopt;
  // No prefix may stand for the empty namespace; only the default can be taken back.
  AddXmlns(ns.empty() ? "" : FreePrefix(SuggestPrefix(ns)), ns);
  return declarations_.back().prefix;
}

// A stem has letters alone and never begins with "xml", so the prefix is neither reserved nor one
// that another stem makes.
std::string XmlnsStack::FreePrefix(const std::string& stem) {
  if (!NsForPrefix(stem)) return stem;
  int& number = next_numbers_.try_emplace(stem, kFirstNumber).first->second;
  std::string prefix;
  do {
    prefix = stem + std::to_string(number++);
  } while (NsForPrefix(prefix));
  return prefix;
}

}  // namespace xmpp
