// Connections that have been logged out of, kept until the server has read them to their end.
//
// Closing at once would drop what still waits to be sent, and would answer the server's next bytes
// with a reset that drops what the system holds, too. An XmppThread owns this, and runs it.

#pragma once

#include <list>
#include <memory>

#include "base/net/byte_buffer.h"
#include "base/net/ssl_adapter.h"
#include "base/thread/message_queue.h"

namespace xmpp {

class LingeringSockets {
 public:
  // How long a connection is kept without progress: longer when the server is known to be behind.
  static constexpr int kPatienceMs = 1'000;
  static constexpr int kPatienceWithBacklogMs = 10'000;

  explicit LingeringSockets(base::MessageQueue* queue);
  ~LingeringSockets();

  // Sends the rest, discards what arrives, and closes after the server does.
  void Add(std::unique_ptr<base::SSLAdapter> socket, base::ByteBuffer unsent);
  // Serves the connections until none is left. For a queue that has stopped and runs no timers.
  void Finish();
  bool empty() const { return connections_.empty(); }

  // The last connection is over. Finish does not signal.
  base::Signal<> SignalEmpty;

 private:
  class Connection;

  // Drops the connections that are over. The time until the next deadline, or kForever.
  int Sweep();
  void SweepAndRearm();

  base::MessageQueue* const queue_;
  std::list<Connection> connections_;
  base::MessageHandler sweeper_;
};

}  // namespace xmpp
