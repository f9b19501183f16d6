// What IJNetWorkEvent is told: events and failures, each with a code and a data pointer.
//
// The comment right above a name is for that name alone, and begins with what its data pointer is:
// a data object of the class named, the network object's IJNetWork, no pointer but a number, or
// null. The code is 0 unless one is named. A data object is valid during the call: a host that
// keeps it takes a reference. An event that answers a command has that command's number.

#pragma once

struct JEvent {
  enum : int {
    // IJNetWork. The code is the new JState: kLoggedIn, kOnline or kClosed.
    kState = 1,
    // No pointer, but the milliseconds that the log-in took, as an intptr_t. The code is 1.
    kLoginDuration = 3,

    // CStatusOperator. The code is 1 for the own status after log-in.
    kPresence = 0x0f,
    // CSubcribeOperator.
    kSubscription = 0x10,
    // CBasicdataOperator.
    kBasicData = 0x11,

    // CMessageOperator: a chat message, a notice or a survey. A notice with a subject and a survey
    // name no sender, and may come from anyone.
    kMessage = 0x12,
    // CChatStateOperator. Only kPaused is reported.
    kChatState = 0x13,
    // SOffLineFileOperator.
    kOfflineFile = 0x1d,
    // CBexVoiceOperator.
    kVoiceChannel = 0x1e,
    // CComunitryOperator.
    kCommunity = 0x1f,

    // CRosterItemOperator, or null for a roster without contacts. The code is the JState, which is
    // kLoggedIn for the roster of the log-in.
    kRoster = 0x0c,
    // Null.
    kRemoveContact = 8,
    // Null.
    kAddContact = 9,
    // Null.
    kUpdateContact = 0x14,

    // CVCardOperator.
    kVCard = 4,
    // Null.
    kPublishVCard = 5,
    // CPrivateOperator: what was read.
    kReadStorage = 6,
    // CPrivateOperator: what was written.
    kWriteStorage = 7,
    // CPrivacyOperator: what was written, or a change that the server announced.
    kBlockList = 0x0d,
    // CPrivacyOperator.
    kPrivacyLists = 0x0e,
    // CUserTypeOperator.
    kFindUser = 0x15,
    // CRosterItemOperator, whose items have only a JID and a user type.
    kUserTypes = 0x16,
    // CServiceOperator.
    kUserInfo = 0x17,

    // CMessageOperator.
    kRoomMessage = 0x20,
    // CInviteOperator.
    kRoomInvitation = 0x21,
    // CInviteOperator.
    kDeclineInvitation = 0x22,
    // CRoomBaseInfo.
    kRoomCreated = 0x23,
    // CRoomMemberInfo: an occupant came or changed status.
    kRoomPresence = 0x24,
    // CRoomMemberInfo: an occupant left or was removed.
    kLeaveRoom = 0x25,
    // CQueryRoomOperator.
    kRoomInfo = 0x27,

    // CRequisitionOperator.
    kJoinRequest = 0x29,
    // CAuthorizeOperator.
    kJoinAnswer = 0x2a,
    // CJoinGroupOperator.
    kJoinGroup = 0x2b,
    // CExitGroupOperator.
    kLeaveGroup = 0x2d,
    // Null.
    kRemoveMember = 0x2e,
    // CChangeManagerOperator when the group announces it; null as the answer to the command.
    kMemberRank = 0x2f,
    // Null.
    kMemberVoice = 0x30,
    // CDestroyGroupOperator. A notice with a resource came from a member, not from the group.
    kDestroyGroup = 0x31,
    // CPropertyIMGroupOperator.
    kGroupProperty = 0x34,
    // CPropertyMemberOperator.
    kMemberProperty = 0x35,
    // CMicroOperator.
    kMicrophone = 0x36,
  };
};

struct JFailure {
  enum : int {
    // The server refused the command of that name.

    // Null.
    kRoster = 1,
    // No pointer, but a JContactRefusal as an intptr_t. Also reported for an error from the own
    // server that answers no waiting request.
    kAddContact = 2,
    // Null.
    kRemoveContact = 3,
    // CStatusOperator: the own JID, with the show code and the status text of the presence that
    // the server refused, though another may have been sent since; only where the server sends
    // back no id, the show code in force. The own presence is sent by JCommand::kSetStatus, the
    // log-in and kCameraPresence; some servers refuse JShow::kInvisible so. Contacts go on seeing
    // the status that the server took last.
    kSetStatus = 4,
    // CRoomCfgOperator, or null when no request was waiting.
    kConfigureRoom = 5,
    // CKickOperator.
    kKick = 6,
    // CPrivateOperator. Also reported, with nothing sent, for a name that is no XML name.
    kWriteStorage = 7,
    // Null.
    kReadStorage = 8,
    // CVCardOperator, with the JID.
    kVCard = 9,
    // Null.
    kPublishVCard = 0x0a,
    // Null.
    kPrivacyLists = 0x0d,
    // CPrivacyOperator, or null when no request was waiting.
    kBlockList = 0x0e,
    // Null.
    kUpdateContact = 0x0f,
    // CQueryRoomOperator.
    kRoomInfo = 0x10,
    // CRoomMemberInfo: the room's JID and the own nickname. A room or an IM group refused a
    // presence of ours, such as that of JCommand::kEnterRoom. Only one that this connection sent a
    // presence to is heard so.
    kRoomPresence = 0x11,
    // Null.
    kFindUser = 0x12,
    // Null.
    kRemoveMember = 0x13,
    // Null.
    kMemberRank = 0x14,
    // Null.
    kMemberVoice = 0x15,
    // CDestroyGroupOperator.
    kDestroyGroup = 0x16,

    // The command's data object, if it has one. The code is a JTimeout.
    kTimedOut = 0x17,

    // Null.
    // The connection could not be made, or broke. The code is a JConnectionError. A log-in that
    // fails so, before it is online, ends with JState::kClosed; a connection that breaks once
    // online keeps its state until the host logs out.
    kConnection = 0x18,

    // The stream ended, and JState::kClosed follows.

    // Null.
    kMalformedXml = 0x19,
    // Null.
    kStreamError = 0x1a,
    // Null. Someone logged in with the same JID and resource.
    kResourceConflict = 0x1b,
    // Null.
    kVersion = 0x1c,
    // Null. The password is wrong.
    kUnauthorized = 0x1d,
    // Null.
    kTls = 0x1e,
    // Null.
    kAuthentication = 0x1f,
    // Null.
    kBind = 0x20,
    // Null.
    kStreamClosed = 0x21,
    // Null.
    kSocket = 0x22,
    // Null.
    kBindRefused = 0x23,
  };
};

// Why a contact was not added.
struct JContactRefusal {
  enum : int { kLimitReached = 1, kNotFound = 2, kOther = 3 };
};

// Which request timed out.
struct JTimeout {
  enum : int {
    kPublishVCard = 0,
    kVCard = 1,
    kFindUser = 2,
    kReadStorage = 3,
    kWriteStorage = 4,
    kRoster = 5,
    kPrivacyLists = 6,
    kBlockList = 7,
    kMessage = 8,
    kRoomForm = 9,
    kRoomSubmit = 0x0a,
    kUserInfo = 0x0b,
    kMemberRank = 0x0c,
    kRemoveMember = 0x0d,
    kMemberVoice = 0x0e,
    kDestroyGroup = 0x0f,
  };
};

struct JConnectionError {
  enum : int {
    kOther = 0,
    kTimedOut = 1,
    kHostUnreachable = 2,
    kNetworkUnreachable = 3,
    kAborted = 4,
    kRefused = 5,
    kReset = 6,
  };
};

// The name under which JFailure lists a failure, for a host's messages; "unknown" for a number that
// it does not list.
constexpr const char* JFailureName(int failure) {
  struct Name {
    int failure;
    const char* name;
  };
  constexpr Name kNames[] = {
      {JFailure::kRoster, "kRoster"},
      {JFailure::kAddContact, "kAddContact"},
      {JFailure::kRemoveContact, "kRemoveContact"},
      {JFailure::kSetStatus, "kSetStatus"},
      {JFailure::kConfigureRoom, "kConfigureRoom"},
      {JFailure::kKick, "kKick"},
      {JFailure::kWriteStorage, "kWriteStorage"},
      {JFailure::kReadStorage, "kReadStorage"},
      {JFailure::kVCard, "kVCard"},
      {JFailure::kPublishVCard, "kPublishVCard"},
      {JFailure::kPrivacyLists, "kPrivacyLists"},
      {JFailure::kBlockList, "kBlockList"},
      {JFailure::kUpdateContact, "kUpdateContact"},
      {JFailure::kRoomInfo, "kRoomInfo"},
      {JFailure::kRoomPresence, "kRoomPresence"},
      {JFailure::kFindUser, "kFindUser"},
      {JFailure::kRemoveMember, "kRemoveMember"},
      {JFailure::kMemberRank, "kMemberRank"},
      {JFailure::kMemberVoice, "kMemberVoice"},
      {JFailure::kDestroyGroup, "kDestroyGroup"},
      {JFailure::kTimedOut, "kTimedOut"},
      {JFailure::kConnection, "kConnection"},
      {JFailure::kMalformedXml, "kMalformedXml"},
      {JFailure::kStreamError, "kStreamError"},
      {JFailure::kResourceConflict, "kResourceConflict"},
      {JFailure::kVersion, "kVersion"},
      {JFailure::kUnauthorized, "kUnauthorized"},
      {JFailure::kTls, "kTls"},
      {JFailure::kAuthentication, "kAuthentication"},
      {JFailure::kBind, "kBind"},
      {JFailure::kStreamClosed, "kStreamClosed"},
      {JFailure::kSocket, "kSocket"},
      {JFailure::kBindRefused, "kBindRefused"},
  };
  for (const Name& entry : kNames) {
    if (entry.failure == failure) return entry.name;
  }
  return "unknown";
}
