// The qualified name of an XML element or attribute: a namespace and a local name.
//
// A value that any thread may make, copy and compare. A constant takes one line, needs no code to
// run at load, and is free to copy:
//
//   inline constexpr xmpp::QName QN_PING{"urn:xmpp:ping", "ping"};
//
// A name made at run time borrows its texts from the process-wide pool of permanent names when it
// is there, and otherwise keeps them in a counted record that its copies share.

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
  static constexpr bool SameText(std::string_view a, std::string_view b) {
    return (!std::is_constant_evaluated() && a.data() == b.data() && a.size() == b.size()) ||
           a == b;
  }

  // Replaces the caller's texts by lasting ones.
  void Intern(bool permanent);
  void CopyTexts();
  void AddRef() const;
  void Release() const;

  std::string_view ns_ = "";
  std::string_view local_ = "";
  uint32_t hash_ = 0;
  QNameData* record_ = nullptr;  // Null when the texts last as long as the process.
};

}  // namespace xmpp
