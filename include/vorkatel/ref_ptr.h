// Holds one reference on a data object.
//
//   auto message = MakeRef<CMessageOperator>();                        // A new object.
//   RefPtr<CMessageOperator> kept(static_cast<CMessageOperator*>(data));  // An event's object.

#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

template <typename T>
class RefPtr {
  template <typename U>
  using IfConvertible = std::enable_if_t<std::is_convertible_v<U*, T*>>;

 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  // Takes a reference of its own.
  explicit RefPtr(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
  RefPtr(RefPtr&& other) noexcept : object_(other.Detach()) {}
  template <typename U, typename = IfConvertible<U>>
  RefPtr(RefPtr<U> other) : object_(other.Detach()) {}
  ~RefPtr() {
    if (object_) object_->Release();
  }

  RefPtr& operator=(RefPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  // Takes over a reference that the caller holds.
  static RefPtr Adopt(T* object) {
    RefPtr adopted;
    adopted.object_ = object;
    return adopted;
  }
  // Hands the reference over to the caller.
  [[nodiscard]] T* Detach() { return std::exchange(object_, nullptr); }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

template <typename T, typename... Args>
RefPtr<T> MakeRef(Args&&... args) {
  return RefPtr<T>(new T(std::forward<Args>(args)...));
}
