// Composes the messages that go to users and to rooms.

#pragma once

#include <optional>

#include "vorkatel/protocol_info.h"
#include "xmpp/xml_element.h"

namespace client {

enum class MessageKind {
  kChat = 0,  // CMessageOperator, like the next two.
  kPlainChat = 1,
  kGroupChat = 2,
  kRoomInvitation = 3,  // CInviteOperator, like the next.
  kDeclinedInvitation = 4,
  kVoiceChannel = 5,  // CBexVoiceOperator.
  kCommunity = 6,     // CComunitryOperator.
  kOfflineFile = 7,   // SOffLineFileOperator.
  kActive = 9,        // CChatStateOperator, up to kAttention.
  kComposing = 10,
  kPaused = 11,
  kInactive = 12,
  kGone = 13,
  kAttention = 14,
  kSurvey = 15,  // CSendSurveyOperator.
};

// Nothing for an unknown kind, or without an object of the kind's class.
std::optional<xmpp::XmlElement> ComposeMessage(MessageKind kind, const CProtocolInfo* data);

}  // namespace client
