// One posted command on its way to the XMPP thread. The message that carries it owns it.

#pragma once

#include "base/thread/message.h"
#include "client/commands.h"
#include "vorkatel/ref_ptr.h"

namespace client {

class CPacketData : public base::MessageData {
 public:
  explicit CPacketData(const Command& command)
      : command_(command), reference_(ReadsObject(command.number) ? command.data : nullptr) {}

  const Command& command() const { return command_; }

 private:
  const Command command_;
  const RefPtr<CProtocolInfo> reference_;
};

}  // namespace client
