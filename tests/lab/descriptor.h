// Owns one file descriptor.

#pragma once

#include <unistd.h>

#include <string>
#include <utility>

#include "tests/lab/lab.h"

namespace lab {

class Descriptor {
 public:
  Descriptor() = default;
  // Takes the result of the call named `origin`, and throws if that failed.
  Descriptor(int fd, const std::string& origin) : fd_(fd) { CheckSystem(fd >= 0, origin); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }

  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace lab
