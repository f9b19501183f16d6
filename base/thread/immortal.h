// Holds a process-wide object that is never destroyed, for use as a function's static variable.
//
// The library's threads may still run while the process destroys its static objects, and other
// static destructors may need the object, so it must outlast them all.

#pragma once

#include <cstddef>
#include <new>

namespace base {

template <typename T>
class Immortal {
 public:
  Immortal() : object_(new (storage_) T()) {}
  Immortal(const Immortal&) = delete;
  Immortal& operator=(const Immortal&) = delete;

  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }

 private:
  alignas(T) std::byte storage_[sizeof(T)];
  T* const object_;
};

}  // namespace base
