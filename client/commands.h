// Turns the host's numbered commands into tasks and stanzas.

#pragma once

#include "vorkatel/protocol_info.h"
#include "vorkatel/ref_ptr.h"
#include "vorkatel/room_data.h"

namespace client {

class CJNetWork;

struct Command {
  int number;  // A JCommand.
  int parameter;
  CProtocolInfo* data;  // Borrowed.
  int timeout_seconds;
};

// On the network object's thread. 0; or -1 for an unknown command, or unless the stream is open.
int RunCommand(CJNetWork& network, const Command& command);

// Answers the form of a room that the host has created.
void SubmitRoomConfiguration(CJNetWork& network, CRoomCfgOperator& configuration);

// Whether the command looks into its data object. For any other the pointer is never followed.
bool ReadsObject(int command);

// The reference that the caller hands over with this command, if it is one that takes it.
RefPtr<CProtocolInfo> TakeHandedReference(int command, CProtocolInfo* data);

}  // namespace client
