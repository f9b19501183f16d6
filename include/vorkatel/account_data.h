// Data objects of what the server keeps about accounts: private storage, privacy lists and the
// user directory.

#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "vorkatel/protocol_info.h"

// One value of private storage (XEP-0049).
class VORKATEL_API CPrivateItem {
 public:
  CPrivateItem();
  VORKATEL_COPYABLE(CPrivateItem);

  std::string m_name;  // Becomes an element's name, so it must be an XML name without a colon.
  std::string m_value;
};

// The values of private storage. Writing replaces all that was stored.
class VORKATEL_API CPrivateOperator : public CProtocolInfo {
 public:
  CPrivateOperator();
  VORKATEL_COPYABLE(CPrivateOperator) override;

  unsigned Size() const;
  // The first value of that name, or the empty text.
  std::string GetValue(const std::string& name) const;

  std::list<CPrivateItem> m_items;
};

// The four privacy lists. An unknown type names a list that is always empty.
class VORKATEL_API CPrivacyOperator : public CProtocolInfo {
 public:
  CPrivacyOperator();
  VORKATEL_COPYABLE(CPrivacyOperator) override;

  // Ignores a JID that is empty or in that list already.
  void add(std::string jid, ePrivacyType type);
  void erase(std::string jid, ePrivacyType type);
  unsigned count(ePrivacyType type) const;
  // The empty text when out of range.
  std::string at(unsigned index, ePrivacyType type) const;
  bool find(std::string jid, ePrivacyType type) const;

  std::vector<std::string> m_block;
  std::vector<std::string> m_allow;
  std::vector<std::string> m_invisible;
  std::vector<std::string> m_none;
};

// A search for a user, and the user who was found.
class VORKATEL_API CUserTypeOperator : public CProtocolInfo {
 public:
  CUserTypeOperator();  // By account.
  explicit CUserTypeOperator(eUseCondition condition);
  VORKATEL_COPYABLE(CUserTypeOperator) override;

  std::string m_jid;
  std::string m_nick;
  std::string m_avatar;
  std::string m_mood;
  std::string m_account;  // The user id or account name to search for, as `m_condition` says.
  eUserType m_userType = eUserType::kOther;
  eUseCondition m_condition;
};

// Asks for a user's extra information, and carries the answer.
class VORKATEL_API CServiceOperator : public CProtocolInfo {
 public:
  CServiceOperator();  // With the product status 0.
  explicit CServiceOperator(int product_status);
  VORKATEL_COPYABLE(CServiceOperator) override;

  std::string m_jid;
  int32_t m_productStatus;
};
