// The qualified name of an XML element or attribute: a namespace and a local name.
//
// A value that any thread may make, copy and compare. A constant takes one line, needs no code to
// run at load, and is free to copy:
//
//   inline constexpr xmpp::QName QN_PING{"urn:xmpp:ping", "ping"};
//
// Where a name keeps its texts decides what a copy costs:
//
//   made                               its texts                 record_
//   as a constant, at compile time     the literals              null
//   at run time, found in the pool     those of the pool entry   null
//   at run time, not in the pool       its own copy              counted, shared with its copies
//
// The pool of permanent names is process-wide and never lets an entry go, so a null `record_`
// always means that the texts last as long as the process.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace xmpp {

struct QNameData;

class QName {
 public:
  constexpr QName() = default;
  constexpr QName(std::string_view ns, std::string_view local)
      : ns_(ns), local_(local), hash_(Hash(ns, local)) {
    // A constant's texts are literals, which last already; and the pool is a thing of run time.
    if (!std::is_constant_evaluated()) Intern(/*permanent=*/false);
  }
  // A permanent name enters the pool while that has room. `local` ends at its first NUL.
  QName(bool permanent, std::string_view ns, std::string_view local);
  // Splits at the last colon.
  explicit QName(std::string_view merged);

  constexpr QName(const QName& other)
      : ns_(other.ns_), local_(other.local_), hash_(other.hash_), record_(other.record_) {
    if (record_) AddRef();
  }
  QName& operator=(const QName& other);
  constexpr ~QName() {
    if (record_) Release();
  }

  constexpr std::string_view Namespace() const { return ns_; }
  constexpr std::string_view LocalPart() const { return local_; }
  // "namespace:local", or the local name alone.
  std::string Merged() const;
  // Whether its texts are a copy of its own, which its copies share, rather than a constant's or
  // the pool's.
  bool HasOwnTexts() const { return record_ != nullptr; }

  // Orders by local name, then by namespace.
  int Compare(const QName& other) const;
  bool operator<(const QName& other) const { return Compare(other) < 0; }
  constexpr bool operator==(const QName& other) const {
    return hash_ == other.hash_ && SameText(local_, other.local_) && SameText(ns_, other.ns_);
  }

 private:
  friend class QNamePool;

  // Namespaces are long and few, so their length tells them apart well enough.
  static constexpr uint32_t Hash(std::string_view ns, std::string_view local) {
    auto hash = static_cast<uint32_t>(ns.size()) * 101;
    for (const char c : local) hash = hash * 19 + static_cast<uint32_t>(static_cast<int8_t>(c));
    return hash;
  }
  // Names from the pool share their texts, which the first test finds at once. Addresses of
  // unrelated texts cannot be compared at compile time.
  static constexpr bool SameText(std::string_view a, std::string_view b) {
    return (!std::is_constant_evaluated() && a.data() == b.data() && a.size() == b.size()) ||
           a == b;
  }

  // Replaces the caller's texts by those of the pool's entry, or else by a copy of its own. A
  // permanent name first enters the pool.
  void Intern(bool permanent);
  void CopyTexts();
  void AddRef() const;
  void Release() const;

  std::string_view ns_ = "";
  std::string_view local_ = "";
  uint32_t hash_ = 0;
  // Null when the texts last as long as the process; always so at compile time, where the copy
  // and the destructor therefore count nothing.
  QNameData* record_ = nullptr;
};

}  // namespace xmpp
