// Turns the traffic that nobody asked for into the host's events, on the network object's thread.

#pragma once

namespace client {

class CJListentask;
class CJNetWork;

// Connects `network` to the task's signals.
void HandleTraffic(CJNetWork& network, CJListentask& listener);

}  // namespace client
