// The system's answer for names, made slow: while a SlowNames lives, a name that ends in ".slow"
// takes until Release to be looked up, and then gives the address that the object was made with.
// Other names go to the look-up that was there before.
//
// Its state is static, since a look-up that began on another thread may still be ending when the
// object has gone.

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/net/socket_address.h"

namespace test {

class SlowNames {
 public:
  explicit SlowNames(uint32_t answer = base::kLoopbackIP) {
    {
      const std::lock_guard lock(mutex_);
      answer_ = answer;
      looking_up_ = false;
      released_ = false;
    }
    previous_ = base::SocketAddress::SetNameLookUp(&LookUp);
  }
  ~SlowNames() {
    Release();
    base::SocketAddress::SetNameLookUp(previous_);
  }
  SlowNames(const SlowNames&) = delete;
  SlowNames& operator=(const SlowNames&) = delete;

  // Whether a slow name has begun to be looked up within a minute.
  bool AwaitLookUp() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [] { return looking_up_; });
  }
  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  static uint32_t LookUp(const std::string& name) {
    if (!name.ends_with(".slow")) return previous_(name);
    std::unique_lock lock(mutex_);
    looking_up_ = true;
    changed_.notify_all();
    changed_.wait(lock, [] { return released_; });
    return answer_;
  }

  static inline base::SocketAddress::NameLookUp previous_ = nullptr;
  static inline std::mutex mutex_;
  static inline std::condition_variable changed_;
  static inline uint32_t answer_ = 0;
  static inline bool looking_up_ = false;
  static inline bool released_ = false;
};

}  // namespace test
