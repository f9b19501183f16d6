// Data objects of presence. `m_from` is filled on receipt; `m_to` is where a command sends to.

#pragma once

#include <cstdint>
#include <string>

#include "vorkatel/protocol_info.h"
#include "vorkatel/records.h"

// A contact's presence, or the own status. A command reads only `m_status` and `m_show`.
class VORKATEL_API CStatusOperator : public CProtocolInfo {
 public:
  CStatusOperator();
  VORKATEL_COPYABLE(CStatusOperator) override;

  std::string m_jid;
  std::string m_status;
  std::string m_localAddress;  // The sender's address in its local network.
  std::string m_appVersion;
  std::string m_appType;
  int32_t m_show = JShow::kNone;
  int32_t m_reserved = 0;
};

// A request to see a user's presence, or its answer.
class VORKATEL_API CSubcribeOperator : public CProtocolInfo {
 public:
  CSubcribeOperator();
  VORKATEL_COPYABLE(CSubcribeOperator) override;

  enum Kind : int32_t { kSubscribe = 0, kSubscribed = 1, kUnsubscribe = 2, kUnsubscribed = 3 };

  std::string m_message;
  std::string m_from;
  std::string m_to;
  int32_t m_kind = kSubscribe;
  std::string m_nick;  // The sender's, like the avatar and the mood.
  std::string m_avatar;
  std::string m_mood;
};

// The basic profile that travels with presence. A command sends nick, avatar and mood, each unless
// it is empty.
class VORKATEL_API CBasicdataOperator : public CProtocolInfo {
 public:
  CBasicdataOperator();
  VORKATEL_COPYABLE(CBasicdataOperator) override;

  std::string m_from;
  std::string m_to;  // Empty publishes to everybody.
  std::string m_nick;
  std::string m_avatar;
  std::string m_mood;
  std::string m_photoHash;  // XEP-0153.
  std::string m_ext;
  std::string m_productStatus;
  int32_t m_present = 0;  // JField bits.
};
