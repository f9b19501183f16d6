// What an IQ is about and which way it goes, as the tasks tell the network object.

#pragma once

#include <optional>

#include "xmpp/xml_element.h"

namespace client {

enum class IqKind {
  kRosterPush = 0,
  kRoster = 1,
  kAddContact = 2,
  kRemoveContact = 3,
  kVCard = 4,
  kPublishVCard = 5,
  kPublishVCardTo = 6,
  kReadStorage = 7,
  kWriteStorage = 8,
  kPrivacyLists = 9,
  kBlockList = 0x0a,
  kUpdateContact = 0x0b,
  kFindUser = 0x0c,
  kUserTypes = 0x0d,
  kUserInfo = 0x0e,
  kDeleteRosterGroup = 0x0f,
  kRenameRosterGroup = 0x10,
  kRoomForm = 0x11,
  kRoomSubmit = 0x12,
  kKick = 0x13,
  kRoomInfo = 0x14,
  kDiscoItems = 0x16,
  kDiscoInfo = 0x17,
  kReadGatewaySettings = 0x18,
  kWriteGatewaySettings = 0x19,
  kGatewayForm = 0x1a,
  kGatewayRegister = 0x1b,
  kGatewayRemove = 0x1c,
  kMemberRank = 0x1e,
  kRemoveMember = 0x1f,
  kMemberVoice = 0x20,
  kDestroyGroup = 0x21,
  kGroupProperty = 0x22,
  kMicrophone = 0x23,
};

enum class IqStatus { kResult = 0, kError = 1, kSet = 2, kGet = 3 };

// By the stanza's "type". Nothing for a type that is none of the four.
std::optional<IqStatus> IqStatusOf(const xmpp::XmlElement& iq);

}  // namespace client
