/*
 * Keeps logged-out connections going until the server closes them or stops making progress. Add
 * and a close both lead to a sweep, which drops what is over and sets one timer for the nearest
 * deadline. Finish sweeps in a loop of its own, waiting on the socket server instead of the timer.
 */
#include "xmpp/lingering_sockets.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/io/log.h"
#include "base/net/socket_server.h"
#include "xmpp/xmpp_socket.h"

namespace xmpp {

class LingeringSockets::Connection : public base::HasSlots {
 public:
  Connection(std::unique_ptr<base::SSLAdapter> socket, base::ByteBuffer unsent)
      : socket_(std::move(socket)),
        unsent_(std::move(unsent)),
        last_backlog_(Backlog()),
        patience_ms_(last_backlog_ > 0 ? kPatienceWithBacklogMs : kPatienceMs),
        deadline_(base::Time() + patience_ms_) {
    socket_->SignalReadEvent.Connect(this, [this](auto*) { DiscardInput(); });
    socket_->SignalWriteEvent.Connect(this, [this](auto*) { SendBuffered(*socket_, unsent_); });
    socket_->SignalCloseEvent.Connect(this, [this](auto*, int) {
      closed_ = true;
      SignalClosed();
    });
  }

  ~Connection() override {
    if (Backlog() > 0) LOG(kError) << "Logged out with " << Backlog() << " bytes undelivered";
  }

  // 0 once the server has closed or has stopped reading.
  int TimeLeft() {
    if (closed_) return 0;
    const int left = base::TimeDiff(deadline_, base::Time());
    if (left > 0) return left;
    // The deadline has passed. A backlog that has changed since the last check earns another full
    // term; an unchanged one, including a steady 0, ends the connection.
    if (Backlog() == last_backlog_) return 0;
    last_backlog_ = Backlog();
    deadline_ = base::Time() + patience_ms_;
    return patience_ms_;
  }

  base::Signal<> SignalClosed;

 private:
  size_t Backlog() const { return unsent_.Length() + socket_->unsent_size(); }

  void DiscardInput() {
    constexpr size_t kDiscardBytes = 4096;
    std::array<char, kDiscardBytes> buffer;
    // Unread input could turn the close into a reset.
    while (socket_->Recv(buffer.data(), buffer.size()) > 0) {
    }
  }

  const std::unique_ptr<base::SSLAdapter> socket_;
  base::ByteBuffer unsent_;
  size_t last_backlog_;
  const int patience_ms_;
  uint32_t deadline_;
  bool closed_ = false;
};

LingeringSockets::LingeringSockets(base::MessageQueue* queue) : queue_(queue) {}

LingeringSockets::~LingeringSockets() = default;

void LingeringSockets::Add(std::unique_ptr<base::SSLAdapter> socket, base::ByteBuffer unsent) {
  Connection& connection = connections_.emplace_back(std::move(socket), std::move(unsent));
  // The sweep is posted because it destroys the connection, whose signal is still being emitted
  // here.
  connection.SignalClosed.Connect(&connection, [this] {
    // Only Finish is left to sweep once the queue refuses messages.
    if (!queue_->Post(&sweeper_, [this] { SweepAndRearm(); })) queue_->socketserver()->WakeUp();
  });
  SweepAndRearm();
}

void LingeringSockets::Finish() {
  for (int delay = Sweep(); delay != base::kForever; delay = Sweep()) {
    if (!queue_->socketserver()->Wait(delay, /*process_io=*/true)) return;
  }
}

int LingeringSockets::Sweep() {
  int delay = base::kForever;
  connections_.remove_if([&delay](Connection& connection) {
    const int left = connection.TimeLeft();
    // With no deadline found yet, the first one replaces kForever; later ones compete for the
    // minimum, so 700 and 300 give 300.
    if (left > 0) delay = delay == base::kForever ? left : std::min(delay, left);
    return left == 0;
  });
  return delay;
}

void LingeringSockets::SweepAndRearm() {
  // Drops the pending timer and any posted sweep, so that no more than one stays scheduled.
  queue_->Clear(&sweeper_);
  const int delay = Sweep();
  if (delay == base::kForever) {
    SignalEmpty();
  } else {
    queue_->PostDelayed(delay, &sweeper_, [this] { SweepAndRearm(); });
  }
}

}  // namespace xmpp
