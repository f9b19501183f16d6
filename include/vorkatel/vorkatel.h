// Vorkatel, the communication core of a messaging and remote-assistance client.
//
// This is the one header that a host includes. To read about the interface, begin with network.h,
// then commands.h and events.h. The host and the library share one compiler and C++ runtime.

#pragma once

#include "vorkatel/account_data.h"
#include "vorkatel/commands.h"
#include "vorkatel/desktop.h"
#include "vorkatel/events.h"
#include "vorkatel/file_transfer.h"
#include "vorkatel/group_data.h"
#include "vorkatel/media.h"
#include "vorkatel/message_data.h"
#include "vorkatel/network.h"
#include "vorkatel/notifier.h"
#include "vorkatel/presence_data.h"
#include "vorkatel/protocol_info.h"
#include "vorkatel/query.h"
#include "vorkatel/records.h"
#include "vorkatel/ref_ptr.h"
#include "vorkatel/room_data.h"
#include "vorkatel/roster_data.h"
#include "vorkatel/session.h"
#include "vorkatel/session_data.h"
#include "vorkatel/vcard_data.h"
