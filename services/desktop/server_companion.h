// The server object of the companion library, kept initialised for as long as anybody holds it. So
// no call that is under way on one thread can meet an UnInit from another.
//
// Any thread may use it. It must outlive what it hands out.

#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "vorkatel/desktop_companions.h"

namespace services {

class ServerCompanion {
 public:
  explicit ServerCompanion(std::string library) : library_(std::move(library)) {}

  // Null when the library is missing or its Init fails. Only the first holder's `value` counts.
  std::shared_ptr<VNCServerManage> Acquire(int32_t value);

 private:
  VNCServerManage* Launch(int32_t value) const;
  void Release();

  const std::string library_;
  std::mutex mutex_;
  VNCServerManage* server_ = nullptr;
  int holders_ = 0;
};

}  // namespace services
