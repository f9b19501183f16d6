// The tasks that send one presence and end. Each is given its presence before it starts; from then
// on it belongs to the runner, on the XMPP thread.

#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "client/compose/group.h"
#include "client/compose/presence.h"
#include "vorkatel/presence_data.h"
#include "xmpp/status.h"
#include "xmpp/xmpp_task.h"

namespace client {

// Ends in kError when nothing was sent.
class CJPresenceTask : public xmpp::XmppTask {
 public:
  // Whom the presence goes to; empty when it goes to every contact, or there is none.
  std::string_view addressee() const;

 protected:
  explicit CJPresenceTask(base::Task* parent) : XmppTask(parent) {}

  // Replaces the presence. kBadState, with nothing changed, once the task has run.
  xmpp::XmppResult Prepare(std::optional<xmpp::XmlElement> presence);
  int ProcessStart() override;

 private:
  std::optional<xmpp::XmlElement> presence_;
};

// The own status. The id of a broadcast one comes back with the server's refusal.
class CJChgStatusTask : public CJPresenceTask {
 public:
  explicit CJChgStatusTask(base::Task* parent) : CJPresenceTask(parent) {}

  xmpp::XmppResult SetStatus(const xmpp::Status& status, std::string_view id);
  xmpp::XmppResult SetInvisible(std::string_view id);
  xmpp::XmppResult SetDirectedStatus(const xmpp::Status& status, const xmpp::Jid& to);
  xmpp::XmppResult SetProbe(const xmpp::Jid& to);
};

// In the setters below, null changes nothing.

class CJChgBasicdataTask : public CJPresenceTask {
 public:
  explicit CJChgBasicdataTask(base::Task* parent) : CJPresenceTask(parent) {}

  void SetBasicdata(const CBasicdataOperator* profile);
};

class CJSubscribeTask : public CJPresenceTask {
 public:
  explicit CJSubscribeTask(base::Task* parent) : CJPresenceTask(parent) {}

  void SetInfo(const CSubcribeOperator* subscription);
};

// Enters or leaves a room, or shows the own status in it.
class CJMChatPresencetask : public CJPresenceTask {
 public:
  CJMChatPresencetask(base::Task* parent, RoomPresenceKind kind)
      : CJPresenceTask(parent), kind_(kind) {}

  // Before SetPresence.
  void set_profile(RoomProfile profile) { profile_ = std::move(profile); }
  // `occupant` is the room's JID with the own nickname as its resource.
  bool SetPresence(std::string_view occupant, xmpp::Status::Show show = xmpp::Status::Show::kUnset);

 private:
  const RoomPresenceKind kind_;
  RoomProfile profile_;
};

class CIMGroupPresenceTask : public CJPresenceTask {
 public:
  CIMGroupPresenceTask(base::Task* parent, GroupPresenceKind kind)
      : CJPresenceTask(parent), kind_(kind) {}

  // False for null.
  bool SetInfo(const CProtocolInfo* data);

 private:
  const GroupPresenceKind kind_;
};

}  // namespace client
