// Data objects of the roster and its groups.

#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "vorkatel/protocol_info.h"
#include "vorkatel/records.h"
#include "vorkatel/ref_ptr.h"

// One contact.
class VORKATEL_API CRosterItem : public CProtocolInfo {
 public:
  CRosterItem();
  VORKATEL_COPYABLE(CRosterItem) override;

  // Case counts. What is unknown gives 0.
  static eSubscribe SubscriptionStrToInt(const std::string& text);
  static eAsk AskStrToInt(const std::string& text);
  static eUserType UserStrToInt(const std::string& text);

  std::string m_jid;
  std::string m_name;
  std::string m_nick;
  std::string m_avatar;
  std::string m_mood;
  eSubscribe m_subscription = eSubscribe::kNone;
  eAsk m_ask = eAsk::kNone;
  int32_t m_show = JShow::kNone;  // The host's own: the library neither sets nor reads it.
  eUserType m_userType = eUserType::kOther;
  int32_t m_serviceKind = 0;  // The kind of service that the contact's domain is; 0 for a user's.
  int32_t m_present = JField::kJid;  // JField bits.
  std::list<std::string> m_groups;   // All are sent; of a received contact only the first is kept.
};

// A list of contacts. A copy shares its items with the original.
class VORKATEL_API CRosterItemOperator : public CProtocolInfo {
 public:
  CRosterItemOperator();
  VORKATEL_COPYABLE(CRosterItemOperator) override;

  enum Mode : int32_t {
    kRemove = 1,    // A command removes the contacts.
    kSet = 2,       // A command adds or updates them.
    kComplete = 3,  // The whole answer to a request.
    kPushed = 4,    // A change that the server announced. In a command it acts like kSet.
  };

  // Shares `item`, which is on the heap. Returns 0.
  int add(CRosterItem* item);
  // Appends a copy. Returns 0.
  int add(const CRosterItem& item);
  unsigned counts() const;

  int32_t m_mode = 0;
  std::list<RefPtr<CRosterItem>> m_items;
};

// Deletes a roster group.
class VORKATEL_API CDelGroupOperator : public CProtocolInfo {
 public:
  CDelGroupOperator();
  VORKATEL_COPYABLE(CDelGroupOperator) override;

  std::string m_group;
};

// Renames a roster group.
class VORKATEL_API CRenameGroupOperator : public CProtocolInfo {
 public:
  CRenameGroupOperator();
  VORKATEL_COPYABLE(CRenameGroupOperator) override;

  std::string m_oldName;
  std::string m_newName;
};
