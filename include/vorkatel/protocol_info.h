// The root of the data objects, which carry every command's arguments and every event's results.
//
// A data object is a plain value with public fields. Its texts are UTF-8, and it takes no lock:
// fill it on one thread, hand it on, and from then on only read it.

#pragma once

#include <atomic>
#include <cstdint>

#include "vorkatel/export.h"

// Declares a class's destructor and copy operations, which live in the library. A copy takes every
// field but the reference count.
#define VORKATEL_COPYABLE(Class)        \
  Class(const Class& other);            \
  Class& operator=(const Class& other); \
  ~Class()

// Show codes: how available a user says they are.
struct JShow {
  enum : int {
    kAvailable = 0,
    kAway = 1,
    kDoNotDisturb = 2,
    kExtendedAway = 3,
    kFreeForChat = 4,
    kInvisible = 5,
    kNone = 6,  // None is known. As the own status: unavailable.
  };
};

// The scope of the enumerations that the data objects share.
class VORKATEL_API TProtocolBase {
 public:
  enum class eMessageSource : int32_t { kReceived = 1 };

  enum class eMessageType : int32_t {
    kChat = 1,
    kGroupChat = 2,
    kError = 6,   // Never reported: a message of the type "error" is dropped.
    kNotice = 7,  // A message of type "headline" or "normal", or of none, which means "normal".
    kSurvey = 8,
  };

  // How a search names the user.
  enum class eUseCondition : int32_t { kByUserId = 1, kByAccount = 2 };

  enum class eAffiliation : int32_t {
    kNone = 0,
    kOwner = 1,
    kAdmin = 2,
    kMember = 3,
    kOutcast = 4,
  };

  enum class eRole : int32_t { kNone = 0, kModerator = 1, kParticipant = 2, kVisitor = 3 };

  // The fields of the room configuration form.
  enum class eRoomConfigValue : int32_t {
    kFormType = 0,
    kRoomName = 1,
    kAllowInvites = 2,
    kMaxUsers = 3,
    kPublicRoom = 4,
    kPersistentRoom = 5,
    kMembersOnly = 6,
  };

  enum class eSubscribe : int32_t { kNone = 0, kFrom = 1, kTo = 2, kBoth = 3, kRemove = 4 };

  // A roster entry's pending request.
  enum class eAsk : int32_t {
    kNone = 0,
    kSubscribe = 1,
    kUnsubscribe = 2,
    kSubscribed = 3,
    kUnsubscribed = 4,
  };

  enum class eUserType : int32_t { kOther = 0, kQz = 1, kSpace = 2 };

  enum class ePrivacyType : int32_t { kNone = 0, kBlock = 1, kAllow = 2, kInvisible = 3 };
};

// A new object has the count 0 and belongs to its creator. Whoever keeps one beyond a call takes a
// reference, and the Release of the last reference deletes it: so an object that is shared lives on
// the heap. RefPtr does the counting.
class VORKATEL_API CProtocolInfo : public TProtocolBase {
 public:
  CProtocolInfo();
  // A copy starts with the count 0, and assignment keeps the target's count.
  CProtocolInfo(const CProtocolInfo& other);
  CProtocolInfo& operator=(const CProtocolInfo& other);
  virtual ~CProtocolInfo();

  // Any thread. Both return the new count.
  unsigned long AddRef() const noexcept;
  unsigned long Release() const noexcept;

  mutable std::atomic<uint32_t> m_refCount{0};
};
