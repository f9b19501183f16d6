// The namespace declarations in force at one point of a document, for the parser and the printer
// that own it. The empty prefix stands for the default namespace.

#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xmpp/qname.h"

namespace xmpp {

// A short prefix that recalls the namespace: "ros" for "jabber:iq:roster".
std::string SuggestPrefix(std::string_view ns);

// The views that it returns last until the declarations next change.
class XmlnsStack {
 public:
  struct Declaration {
    std::string prefix;
    std::string ns;
  };

  void PushFrame() { frames_.push_back(declarations_.size()); }
  // Forgets what was declared since the matching PushFrame. The outermost also forgets which
  // numbers AddNewPrefix has tried.
  void PopFrame();
  void AddXmlns(std::string_view prefix, std::string_view ns);
  void RemoveXmlns();
  void Reset();

  // Oldest first.
  std::span<const Declaration> declarations() const { return declarations_; }

  // Prefixes that begin with "xml" are reserved: only "xml" and "xmlns" stand for anything.
  std::optional<std::string_view> NsForPrefix(std::string_view prefix) const;
  // By the declarations alone.
  std::optional<std::string_view> DeclaredNs(std::string_view prefix) const;
  bool PrefixMatchesNs(std::string_view prefix, std::string_view ns) const;
  // Attributes cannot use the default namespace.
  std::optional<std::string_view> PrefixForNs(std::string_view ns, bool is_attribute) const;
  // Appends the name as it is written here.
  void FormatQName(const QName& name, bool is_attribute, std::string& out) const;
  // Declares a prefix for `ns` and returns it, unless one is in force. The prefix is made from
  // SuggestPrefix, and numbered when that is taken.
  std::optional<std::string_view> AddNewPrefix(std::string_view ns, bool is_attribute);

 private:
  // A stanza may declare many prefixes, and each name in it is looked up, so beyond a few
  // declarations the lookups go through this index instead of a scan. While there is one, after
  // every change, declaration i is in by_prefix[its prefix], whose entries rise, and it is in
  // written_by_ns[its namespace] exactly when IsWritten(declaration i) and no later declaration
  // uses its prefix; no entry of either map is empty.
  struct Lookup {
    std::map<std::string, std::vector<size_t>, std::less<>> by_prefix;
    std::map<std::string, std::set<size_t>, std::less<>> written_by_ns;
  };

  static bool IsWritten(const Declaration& declaration);
  // Index adds the declaration at `at`, which is newer than every one indexed; Unindex takes out
  // the newest.
  void Index(size_t at);
  void Unindex();

  // The two ways of looking up, which must agree wherever the index is kept.
  std::optional<std::string_view> ScannedNs(std::string_view prefix) const;
  std::optional<std::string_view> IndexedNs(std::string_view prefix) const;
  std::optional<std::string_view> ScannedPrefix(std::string_view ns) const;
  std::optional<std::string_view> IndexedPrefix(std::string_view ns) const;

  // `stem`, unless it is taken, or `stem` with the first number that is free.
  std::string FreePrefix(const std::string& stem);

  std::vector<Declaration> declarations_;
  std::vector<size_t> frames_;
  std::optional<Lookup> lookup_;
  // For each stem, the number that FreePrefix tries next. Numbers only rise until the outermost
  // frame is popped, so that none is tried twice however many prefixes a stanza makes.
  std::map<std::string, int, std::less<>> next_numbers_;
};

}  // namespace xmpp
