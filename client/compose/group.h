// Composes the messages and presences with which IM groups are joined, kept up and left.

#pragma once

#include <optional>

#include "vorkatel/protocol_info.h"
#include "xmpp/xml_element.h"

namespace client {

enum class GroupMessageKind {
  kJoinRequest = 0,  // CRequisitionOperator.
  kJoinAnswer = 1,   // CAuthorizeOperator.
  kInvitation = 2,   // CInviteJoinGroupOperator.
};

enum class GroupPresenceKind {
  kJoin = 0,            // CJoinGroupOperator.
  kLeave = 1,           // CExitGroupOperator.
  kStatus = 2,          // CIMGroupStatusOperator.
  kAddMembers = 3,      // CForceAppendOperator.
  kMemberProperty = 4,  // CPropertyMemberOperator.
};

// Both give nothing for an unknown kind, or without an object of the kind's class.
std::optional<xmpp::XmlElement> ComposeGroupMessage(GroupMessageKind kind,
                                                    const CProtocolInfo* data);
std::optional<xmpp::XmlElement> ComposeGroupPresence(GroupPresenceKind kind,
                                                     const CProtocolInfo* data);

}  // namespace client
