// Looks host names up away from the caller's thread, which never waits for the system: the answers
// come back as posted messages. The object belongs to the thread that it answers on, and answers
// that are still on their way when it goes are dropped.
//
// One thread of the process does every look-up, one after the other.

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/thread/message.h"

namespace base {

class Thread;

class NameLookup {
 public:
  // Names that one object may have waiting at once; a stranger may feed us any number.
  static constexpr size_t kMaxPending = 8;

  explicit NameLookup(Thread* thread);
  ~NameLookup();
  NameLookup(const NameLookup&) = delete;
  NameLookup& operator=(const NameLookup&) = delete;

  // `done` gets the name's first address, or 0. False, and nothing is asked, while kMaxPending
  // names are waiting.
  bool LookUp(const std::string& name, std::function<void(uint32_t ip)> done);
  size_t pending() const { return pending_.size(); }
  // Drops the answers of every name asked for so far; their `done` never runs.
  void Clear() { pending_.clear(); }

  // Waits until every name asked for so far has been answered, or rather until the answers have
  // been posted to their threads.
  static void Flush();

 private:
  struct Link;

  void Answer(uint64_t id, uint32_t ip);

  Thread* const thread_;
  std::shared_ptr<Link> link_;
  uint64_t next_id_ = 0;
  std::map<uint64_t, std::function<void(uint32_t)>> pending_;
  MessageHandler inbox_;
};

}  // namespace base
