/*
 * Turns each command into a line on the program's input and each line it prints into a list of
 * words. Take moves the printed lines into reports_ and removes the first that matches; Await
 * repeats this until one comes, and Do waits that way for the answer. An answer is not matched to
 * its command, so commands must be run one at a time.
 */
#include "tests/lab/peer.h"

#include <algorithm>
#include <utility>

#include "tests/lab/prosody.h"

namespace lab {
namespace {

constexpr char kResource[] = "lab";

bool StartsWith(const Words& words, const Words& start) {
  return words.size() >= start.size() && std::equal(start.begin(), start.end(), words.begin());
}

}  // namespace

Command PeerProgram() { return {Program("lab_peer")}; }

Peer::Peer(const Node& host, std::string account, uint16_t xmpp_port, Words servers,
           Command program)
    : host_(host),
      account_(std::move(account)),
      xmpp_port_(xmpp_port),
      servers_(std::move(servers)),
      program_(std::move(program)),
      process_(host_.Start(program_)) {}

std::string Peer::jid() const { return Prosody::Jid(account_) + "/" + kResource; }

void Peer::LogIn() {
  Words relays = servers_;
  relays.insert(relays.begin(), "relays");
  Do(relays);
  Do({"server", kServerName, std::to_string(xmpp_port_)});
  if (Do({"login", Prosody::Jid(account_), Prosody::Password(account_), kResource}) != "ok") {
    throw Error(account_ + " may not log in now");
  }
  Await({"online", jid()});
}

void Peer::LogOut() {
  Do({"logout"});
  Await({"closed"});
}

void Peer::Restart() {
  process_->Kill();
  // Reports of the killed program are dropped, so that a later Await cannot take them for words of
  // the new one.
  reports_.clear();
  process_ = host_.Start(program_);
}

std::string Peer::Do(const Words& command) {
  process_->WriteLine(peer::JoinWords(command));
  return Await({peer::kAnswer}).at(0);
}

Words Peer::Await(const Words& start, Duration limit) {
  std::optional<Words> rest;
  bool ended = false;
  WaitFor(
      [&] {
        // The end is noted before the last look, so that words printed just before it are still
        // found; a report in hand counts for more than the end.
        ended = !process_->running();
        rest = Take(start);
        return rest || ended;
      },
      limit);
  if (rest) return *rest;
  throw Error(account_ + (ended ? " ended without saying: " : " never said: ") +
              peer::JoinWords(start));
}

std::optional<Words> Peer::Take(const Words& start) {
  while (const auto line = process_->ReadLine(Duration::zero())) {
    reports_.push_back(peer::SplitWords(*line));
  }
  const auto found = std::find_if(reports_.begin(), reports_.end(),
                                  [&](const Words& words) { return StartsWith(words, start); });
  if (found == reports_.end()) return std::nullopt;
  // With "offer" as the start, the report "offer", "k1" gives just "k1".
  Words rest(found->begin() + std::ssize(start), found->end());
  reports_.erase(found);
  return rest;
}

}  // namespace lab
