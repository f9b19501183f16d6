// An XMPP address: node@domain/resource.
//
// An immutable value whose copies share one record; any thread may use it. An address that is
// malformed in any part becomes the empty JID. Only the domain is folded to lower case.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace xmpp {

struct JidData;

class Jid {
 public:
  constexpr Jid() = default;
  explicit Jid(std::string_view text);
  Jid(std::string_view node, std::string_view domain, std::string_view resource);
  // With `special`, an invalid JID that carries `text`, unchecked, as its node.
  Jid(bool special, std::string_view text);

  const std::string& Node() const;
  const std::string& Domain() const;
  const std::string& Resource() const;

  bool empty() const { return !data_; }
  bool IsValid() const { return !Domain().empty(); }
  bool IsFull() const { return IsValid() && !Resource().empty(); }
  // The empty JID counts as bare.
  bool IsBare() const { return empty() || (IsValid() && Resource().empty()); }

  Jid BareJid() const;
  // Empty unless the JID is valid.
  std::string Str() const;

  bool operator==(const Jid& other) const;
  bool BareEquals(const Jid& other) const;
  // Orders by node, domain and resource; the empty JID comes first.
  int Compare(const Jid& other) const;
  bool operator<(const Jid& other) const { return Compare(other) < 0; }
  uint32_t Hash() const;

 private:
  std::shared_ptr<const JidData> data_;
};

inline constinit const Jid JID_EMPTY;

}  // namespace xmpp
