// Data objects of IM groups: rooms that the server extends with membership by request, ranks and
// properties. `m_from` is filled on receipt; `m_to` is the group that a command goes to, and on
// receipt the recipient.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vorkatel/protocol_info.h"

// A request to join a group.
class VORKATEL_API CRequisitionOperator : public CProtocolInfo {
 public:
  CRequisitionOperator();
  VORKATEL_COPYABLE(CRequisitionOperator) override;

  std::string m_from;
  std::string m_to;
  std::string m_applicant;  // Filled on receipt.
  std::string m_nick;
  std::string m_avatar;
  std::string m_mood;
  std::string m_message;
  std::string m_password;
};

// The answer to a request to join.
class VORKATEL_API CAuthorizeOperator : public CProtocolInfo {
 public:
  CAuthorizeOperator();
  VORKATEL_COPYABLE(CAuthorizeOperator) override;

  enum Result : int32_t { kAccepted = 1, kRefused = 3 };

  std::string m_from;
  std::string m_to;
  std::string m_applicant;
  int32_t m_result = kRefused;  // Any value but kAccepted refuses.
  std::string m_nick;           // The answering member's, like the three below.
  std::string m_avatar;
  std::string m_mood;
  std::string m_message;
};

// Joins a group, or tells of a member's arrival.
class VORKATEL_API CJoinGroupOperator : public CProtocolInfo {
 public:
  CJoinGroupOperator();
  VORKATEL_COPYABLE(CJoinGroupOperator) override;

  enum JoinMode : int32_t { kApply = 0, kInvite = 1, kPull = 2, kPlain = 3 };

  std::string m_groupJid;  // Filled on receipt.
  std::string m_to;
  std::string m_auth;  // With kApply the application's value, with kInvite the inviter's JID.
  std::string m_jid;   // The member's real JID.
  std::string m_roomNick;
  eAffiliation m_affiliation = eAffiliation::kNone;
  eRole m_role = eRole::kNone;
  int32_t m_joinMode = kPlain;
  std::string m_nick;
  std::string m_avatar;
  std::string m_mood;
};

// Invites users into a group.
class VORKATEL_API CInviteJoinGroupOperator : public CProtocolInfo {
 public:
  CInviteJoinGroupOperator();
  VORKATEL_COPYABLE(CInviteJoinGroupOperator) override;

  // Ignores a JID that is listed already.
  void AddJid(const std::string& jid);
  // The empty text when out of range.
  std::string At(unsigned index) const;
  unsigned Size() const;

  std::string m_from;
  std::string m_to;
  std::string m_reason;
  int32_t m_chatType = 0;  // Sent as 0 or 1.
  std::vector<std::string> m_jids;

 private:
  bool Find(const std::string& jid) const;
};

// Leaves a group, removes a member, or tells that one left.
class VORKATEL_API CExitGroupOperator : public CProtocolInfo {
 public:
  CExitGroupOperator();
  VORKATEL_COPYABLE(CExitGroupOperator) override;

  std::string m_from;
  std::string m_to;
  std::string m_jid;  // The member.
  std::string m_reason;
  std::string m_spare1;
};

// Changes a member's rank, or tells of that.
class VORKATEL_API CChangeManagerOperator : public CProtocolInfo {
 public:
  CChangeManagerOperator();
  VORKATEL_COPYABLE(CChangeManagerOperator) override;

  enum Rank : int32_t {
    kUnknown = -1,
    kNone = 0,
    kOwner = 1,
    kAdmin = 2,
    kMember = 3,
    kVisitor = 4,
  };

  // The text is read without regard to case. What is unknown gives kUnknown or the empty text.
  static std::string IntConvertStr(int rank);
  static int StrConvertInt(const std::string& text);

  std::string m_from;
  std::string m_to;
  std::string m_jid;  // The member.
  std::string m_reason;
  std::string m_actor;     // On receipt: who made the change.
  int32_t m_role = kNone;  // A Rank.
};

// Gives or takes a member's voice.
class VORKATEL_API CStopSpeakOperator : public CProtocolInfo {
 public:
  CStopSpeakOperator();
  VORKATEL_COPYABLE(CStopSpeakOperator) override;

  std::string m_from;  // Sent as the request's sender.
  std::string m_to;
  std::string m_nick;
  std::string m_reason;
  eRole m_role = eRole::kNone;
};

// Destroys a group, or tells of that.
class VORKATEL_API CDestroyGroupOperator : public CProtocolInfo {
 public:
  CDestroyGroupOperator();
  VORKATEL_COPYABLE(CDestroyGroupOperator) override;

  std::string m_from;  // Of a notice: without the resource.
  std::string m_to;
  std::string m_jid;  // The group that takes its place, if any.
  std::string m_reason;
  std::string m_resource;    // Of a notice's sender.
  bool m_confirmed = false;  // The server has granted the own request.
};

// The own status inside a group.
class VORKATEL_API CIMGroupStatusOperator : public CProtocolInfo {
 public:
  CIMGroupStatusOperator();
  VORKATEL_COPYABLE(CIMGroupStatusOperator) override;

  std::string m_from;
  std::string m_to;
  int32_t m_show = JShow::kAvailable;
  std::string m_spare1;
  std::string m_spare2;
};

// Adds members to a group without asking them.
class VORKATEL_API CForceAppendOperator : public CProtocolInfo {
 public:
  CForceAppendOperator();
  VORKATEL_COPYABLE(CForceAppendOperator) override;

  // Ignores a JID that is empty or listed already.
  void AddJid(const std::string& jid);
  // The empty text when out of range.
  std::string At(unsigned index) const;
  unsigned Size() const;

  std::string m_from;
  std::string m_to;
  std::vector<std::string> m_jids;

 private:
  bool Find(const std::string& jid) const;
};

// Announces that a property of a group changed.
class VORKATEL_API CPropertyIMGroupOperator : public CProtocolInfo {
 public:
  CPropertyIMGroupOperator();
  VORKATEL_COPYABLE(CPropertyIMGroupOperator) override;

  std::string m_from;
  std::string m_to;
  int32_t m_property = 0;
};

// Announces that a member's properties changed.
class VORKATEL_API CPropertyMemberOperator : public CProtocolInfo {
 public:
  CPropertyMemberOperator();
  VORKATEL_COPYABLE(CPropertyMemberOperator) override;

  std::string m_from;
  std::string m_to;
  std::string m_jid;  // The member.
};

// Tells that a member took or left a group's microphone.
class VORKATEL_API CMicroOperator : public CProtocolInfo {
 public:
  CMicroOperator();
  VORKATEL_COPYABLE(CMicroOperator) override;

  enum Action : int32_t { kLeaveMicrophone = 0, kJoinMicrophone = 1, kChat = 2, kLeaveChat = 3 };

  // Reads an Action without regard to case. What is unknown gives 0.
  static int StrConvertInt(const std::string& text);

  std::string m_from;
  std::string m_to;
  int32_t m_action = kLeaveMicrophone;
  std::string m_jid;
  std::string m_nick;
  std::string m_actor;
  int32_t m_type = 0;
};
