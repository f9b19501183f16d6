// The commands of IJNetWork::PostCommand and ExecuteCommand.
//
// Beside each stands its data class, and after the arrow the JEvent that answers it and the
// JFailure that refuses it. Without its data object, or with one of another class, a command does
// nothing, unless the object is marked as optional.
//
// "Timed" commands obey their time-out. When it runs out, JFailure::kTimedOut is reported. A
// request is then sent once more, without waiting for an answer; a message, which is sent at once,
// can only time out when it has not gone out yet, and it still goes out once.
//
// "Shared" objects are used as they are, not copied: they must be on the heap, also for
// ExecuteCommand, and stay unchanged until the library has released them. The copy of a
// CRosterItemOperator shares its items, so the same holds for those.

#pragma once

struct JCommand {
  enum : int {
    // Presence.

    // CStatusOperator, optional: without one the present show code is sent again. A server that
    // refuses it, as some refuse kInvisible -> the failure kSetStatus.
    kSetStatus = 2,
    // CSubcribeOperator. The three do the same: its kind says what is sent.
    kSubscribe = 10,
    kUnsubscribe = 11,
    kSubscription = 16,
    // CBasicdataOperator.
    kBasicData = 17,
    // No object. An XMPP ping to the server, whose answer is not awaited.
    kPing = 26,
    // The show code with a camera flag: on with any object, off with none.
    kCameraPresence = 27,

    // Messages. The recipient gets the event of the same name. All are timed.

    // CMessageOperator.
    kMessage = 18,
    // CChatStateOperator.
    kChatState = 19,
    // SOffLineFileOperator, shared.
    kOfflineFile = 29,
    // CBexVoiceOperator, shared.
    kVoiceChannel = 30,
    // CComunitryOperator, shared.
    kCommunity = 31,
    // CSendSurveyOperator. The recipient gets JEvent::kMessage.
    kSurvey = 56,

    // The roster.

    // No object; times out after 60 seconds -> kRoster.
    kRoster = 12,
    // CRosterItemOperator, whose mode says what is sent -> the same name. The three differ only in
    // the event and the failure that answer them.
    kRemoveContact = 8,
    kAddContact = 9,
    kUpdateContact = 20,
    // CDelGroupOperator.
    kDeleteRosterGroup = 24,
    // CRenameGroupOperator.
    kRenameRosterGroup = 25,

    // The account and the user directory.

    // CVCardOperator, optional; timed -> kVCard.
    kVCard = 4,
    // CVCardOperator, shared; timed; only with the parameter 0 -> kPublishVCard.
    kPublishVCard = 5,
    // No object; timed -> kReadStorage.
    kReadStorage = 6,
    // CPrivateOperator; timed -> kWriteStorage.
    kWriteStorage = 7,
    // CPrivacyOperator, of which the block list is sent; timed -> kBlockList.
    kBlockList = 13,
    // No object; timed -> kPrivacyLists.
    kPrivacyLists = 14,
    // CUserTypeOperator; timed -> kFindUser.
    kFindUser = 21,
    // CRosterItemOperator, optional and shared -> kUserTypes, or the failure kFindUser.
    kUserTypes = 22,
    // CServiceOperator; timed -> the event kUserInfo.
    kUserInfo = 23,

    // Rooms.

    // CCreateRoomOperator -> the event kRoomPresence for each occupant, or the failure of that name
    // when the room refuses us. A room that did not exist is configured instead -> the event
    // kRoomCreated, or the failure kConfigureRoom.
    kEnterRoom = 35,
    // CRoomMemberInfo -> the event kRoomPresence, or the failure of that name.
    kRoomPresence = 36,
    // CRoomMemberInfo -> the event kLeaveRoom.
    kLeaveRoom = 37,
    // CMessageOperator; timed -> the event kRoomMessage.
    kRoomMessage = 32,
    // CInviteOperator; timed. The other user gets the event of the same name.
    kRoomInvitation = 33,
    kDeclineInvitation = 34,
    // CKickOperator, shared -> the event kLeaveRoom, or the failure kKick.
    kKick = 38,
    // CQueryRoomOperator -> kRoomInfo.
    kRoomInfo = 39,
    // CRequestRoomCfgOperator, shared; times out after 60 seconds -> as kEnterRoom, which issues
    // it.
    kConfigureRoom = 40,
    // CAudioNotifyOperator or CServiceOperator: the room's JID and a mode. The mode 2 says "join",
    // any other "none"; occupants see that in CRoomMemberInfo::m_notInRoom.
    kRawRoomPresence = 28,

    // IM groups. Where no answer is named, the group's members get the event of the same name.

    // CRequisitionOperator.
    kJoinRequest = 41,
    // CAuthorizeOperator.
    kJoinAnswer = 42,
    // CJoinGroupOperator.
    kJoinGroup = 43,
    // CInviteJoinGroupOperator. Those invited get JEvent::kRoomInvitation.
    kGroupInvitation = 44,
    // CExitGroupOperator.
    kLeaveGroup = 45,
    // CExitGroupOperator; timed -> kRemoveMember.
    kRemoveMember = 46,
    // CChangeManagerOperator; timed -> kMemberRank.
    kMemberRank = 47,
    // CStopSpeakOperator; timed -> kMemberVoice.
    kMemberVoice = 48,
    // CDestroyGroupOperator; timed -> kDestroyGroup.
    kDestroyGroup = 49,
    // CIMGroupStatusOperator. The members get JEvent::kRoomPresence.
    kGroupStatus = 50,
    // CForceAppendOperator. The members get JEvent::kJoinGroup.
    kAddMembers = 51,
    // CPropertyIMGroupOperator; timed, but no failure is reported.
    kGroupProperty = 52,
    // CPropertyMemberOperator.
    kMemberProperty = 53,

    // CCustomIqOperator on the heap. Unlike any other, this command takes over one of the caller's
    // references, also when it is refused. Its answer is not awaited.
    kCustomIq = 57,
  };
};
