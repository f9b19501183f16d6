#include "xmpp/xmlns_stack.h"

#include "base/text/ascii.h"
#include "xmpp/constants.h"

namespace xmpp {
namespace {

constexpr char kFallbackPrefix[] = "ns";
constexpr size_t kMaxExtensionLength = 4;
constexpr size_t kMaxWholeWordLength = 4;
constexpr size_t kAbbreviationLength = 3;

bool IsReserved(std::string_view prefix) {
  return !prefix.empty() && base::StartsWithIgnoreCase(prefix, STR_XML);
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
  while (declarations_.size() > frames_.back()) declarations_.pop_back();
  frames_.pop_back();
}

void XmlnsStack::AddXmlns(std::string_view prefix, std::string_view ns) {
  declarations_.push_back({std::string(prefix), std::string(ns)});
}

void XmlnsStack::RemoveXmlns() {
  if (!declarations_.empty()) declarations_.pop_back();
}

void XmlnsStack::Reset() {
  declarations_.clear();
  frames_.clear();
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
  for (auto it = declarations_.rbegin(); it != declarations_.rend(); ++it) {
    if (it->prefix == prefix) return it->ns;
  }
  if (prefix.empty()) return "";
  return std::nullopt;
}

bool XmlnsStack::PrefixMatchesNs(std::string_view prefix, std::string_view ns) const {
  return NsForPrefix(prefix) == ns;
}

std::optional<std::string_view> XmlnsStack::PrefixForNs(std::string_view ns,
                                                        bool is_attribute) const {
  if (ns == NS_XML) return STR_XML;
  if (ns == NS_XMLNS) return STR_XMLNS;
  if (is_attribute ? ns.empty() : PrefixMatchesNs("", ns)) return "";
  for (auto it = declarations_.rbegin(); it != declarations_.rend(); ++it) {
    // A later declaration of the same prefix may hide this one.
    if (it->ns == ns && !it->prefix.empty() && PrefixMatchesNs(it->prefix, ns)) return it->prefix;
  }
  return std::nullopt;
}

void XmlnsStack::FormatQName(const QName& name, bool is_attribute, std::string& out) const {
  const std::string_view prefix = PrefixForNs(name.Namespace(), is_attribute).value_or("");
  if (!prefix.empty()) out.append(prefix).push_back(':');
  out.append(name.LocalPart());
}

std::optional<std::string_view> XmlnsStack::AddNewPrefix(std::string_view ns, bool is_attribute) {
  if (PrefixForNs(ns, is_attribute)) return std::nullopt;
  // No prefix may stand for the empty namespace; only the default can be taken back.
  std::string prefix;
  if (!ns.empty()) {
    const std::string stem = SuggestPrefix(ns);
    prefix = stem;
    for (int number = 2; NsForPrefix(prefix); ++number) prefix = stem + std::to_string(number);
  }
  AddXmlns(prefix, ns);
  return declarations_.back().prefix;
}

}  // namespace xmpp
