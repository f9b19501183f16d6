// Data objects of multi-user chat rooms (XEP-0045). `m_from` is filled on receipt; `m_to` is the
// room that a command goes to, and on receipt the recipient.

#pragma once

#include <cstdint>
#include <string>

#include "vorkatel/protocol_info.h"

// Enters a room, and creates it if need be.
class VORKATEL_API CCreateRoomOperator : public CProtocolInfo {
 public:
  CCreateRoomOperator();
  VORKATEL_COPYABLE(CCreateRoomOperator) override;

  std::string m_roomJid;
  std::string m_extra;  // The host's own: never sent, and handed back in CRoomBaseInfo.
  std::string m_nick;   // The own nickname in the room.
  std::string m_roomName;
};

// An occupant's presence in a room, or the own. Of one who left, only the JIDs, the room nickname,
// the affiliation and the role are known.
class VORKATEL_API CRoomMemberInfo : public CProtocolInfo {
 public:
  CRoomMemberInfo();
  VORKATEL_COPYABLE(CRoomMemberInfo) override;

  // Texts are read without regard to case. What is unknown gives kNone or the empty text.
  static std::string ConvertAffiliationToStr(eAffiliation affiliation);
  static eAffiliation ConvertStrToAffiliation(const std::string& text);
  static std::string ConvertRoleToStr(eRole role);
  static eRole ConvertStrToRole(const std::string& text);

  std::string m_jid;  // The real JID, where the room tells it.
  std::string m_roomNick;
  std::string m_roomJid;
  std::string m_nick;  // From the basic profile, like the avatar.
  std::string m_avatar;
  std::string m_status;
  int32_t m_show = JShow::kNone;
  eAffiliation m_affiliation = eAffiliation::kNone;
  eRole m_role = eRole::kNone;
  bool m_notInRoom = false;  // What the occupant said with JCommand::kRawRoomPresence.
};

// A room that has been created and configured.
class VORKATEL_API CRoomBaseInfo : public CProtocolInfo {
 public:
  CRoomBaseInfo();
  VORKATEL_COPYABLE(CRoomBaseInfo) override;

  std::string m_roomJid;
  std::string m_roomName;
  std::string m_extra;
  std::string m_spare1;
  std::string m_spare2;
};

// Asks for a room's configuration form.
class VORKATEL_API CRequestRoomCfgOperator : public CProtocolInfo {
 public:
  CRequestRoomCfgOperator();
  VORKATEL_COPYABLE(CRequestRoomCfgOperator) override;

  std::string m_from;
  std::string m_to;
};

// The configuration that is submitted for a new room. An empty value is left out of the form.
class VORKATEL_API CRoomCfgOperator : public CProtocolInfo {
 public:
  CRoomCfgOperator();
  VORKATEL_COPYABLE(CRoomCfgOperator) override;

  // The field's name in the form, or the empty text.
  static std::string RoomConfigValueToStr(eRoomConfigValue field);

  std::string m_roomJid;
  std::string m_roomName;
  std::string m_allowInvites = "1";
  std::string m_publicRoom = "1";
  std::string m_persistentRoom = "0";
  std::string m_membersOnly = "0";
  std::string m_maxUsers = "30";
};

// Removes an occupant from a room.
class VORKATEL_API CKickOperator : public CProtocolInfo {
 public:
  CKickOperator();
  VORKATEL_COPYABLE(CKickOperator) override;

  std::string m_from;
  std::string m_to;
  std::string m_nick;
  std::string m_reason;  // In a failure: the error code.
};

// An invitation into a room, or the answer that declines one.
class VORKATEL_API CInviteOperator : public CProtocolInfo {
 public:
  CInviteOperator();
  VORKATEL_COPYABLE(CInviteOperator) override;

  std::string m_from;
  std::string m_to;
  std::string m_jid;  // The other user: whom to invite or to decline, or who did.
  std::string m_reason;
  std::string m_password;  // The room's, in a received invitation.
  int32_t m_chatType = 0;
};

// Asks for a room's name, and carries the answer.
class VORKATEL_API CQueryRoomOperator : public CProtocolInfo {
 public:
  CQueryRoomOperator();
  VORKATEL_COPYABLE(CQueryRoomOperator) override;

  std::string m_from;
  std::string m_to;
  std::string m_roomName;
};

// A text and a number. For JCommand::kRawRoomPresence they are the room's JID and the mode.
class VORKATEL_API CAudioNotifyOperator : public CProtocolInfo {
 public:
  CAudioNotifyOperator();
  VORKATEL_COPYABLE(CAudioNotifyOperator) override;

  std::string m_text;
  int32_t m_code = 0;
};
