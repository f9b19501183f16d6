// Limits events, for each key, to a number within a time. Any thread may call.

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace p2p {

class RateTable {
 public:
  // The process's own table.
  static RateTable& Instance();

  // Whether an event may happen now; if so it is recorded. A key keeps the limit of its first call.
  bool Allow(const std::string& key, int count, uint32_t seconds);
  // Like Allow, but a refused event is recorded too.
  bool Force(const std::string& key, int count, uint32_t seconds);

 private:
  class TickRing {
   public:
    TickRing(int count, uint32_t seconds);

    bool Allows(uint32_t now) const;
    void Record(uint32_t now);

   private:
    const size_t count_;
    const uint64_t window_ms_;
    std::deque<uint32_t> ticks_;  // Of the latest events, oldest first.
  };

  bool Admit(const std::string& key, int count, uint32_t seconds, bool force);

  std::mutex mutex_;
  std::map<std::string, TickRing> rings_;
};

}  // namespace p2p
