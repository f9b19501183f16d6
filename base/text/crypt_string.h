// Passwords travel in a CryptString, so that code which only stores or forwards one never handles
// its text and cannot log it by accident. Each object belongs to one thread at a time.

#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace base {

// A way of keeping a password.
class CryptStringImpl {
 public:
  virtual ~CryptStringImpl() = default;

  virtual size_t GetLength() const = 0;
  // `destination` has room for the length, and for the terminator if one is asked for.
  virtual void CopyTo(char* destination, bool terminate) const = 0;
  virtual std::string GetText() const = 0;
  virtual std::unique_ptr<CryptStringImpl> Copy() const = 0;
};

class EmptyCryptStringImpl : public CryptStringImpl {
 public:
  size_t GetLength() const override { return 0; }
  void CopyTo(char* destination, bool terminate) const override;
  std::string GetText() const override { return {}; }
  std::unique_ptr<CryptStringImpl> Copy() const override;
};

// Keeps the text in plain memory.
class InsecureCryptStringImpl : public CryptStringImpl {
 public:
  explicit InsecureCryptStringImpl(std::string_view password = {}) : password_(password) {}

  std::string& password() { return password_; }

  size_t GetLength() const override { return password_.size(); }
  void CopyTo(char* destination, bool terminate) const override;
  std::string GetText() const override { return password_; }
  std::unique_ptr<CryptStringImpl> Copy() const override;

 private:
  std::string password_;
};

// A value: each copy has a holder of its own.
class CryptString {
 public:
  CryptString();
  // In an InsecureCryptStringImpl.
  explicit CryptString(std::string_view password);
  explicit CryptString(std::unique_ptr<CryptStringImpl> holder);
  CryptString(const CryptString& other) : holder_(other.holder_->Copy()) {}
  CryptString& operator=(const CryptString& other);

  bool empty() const { return GetLength() == 0; }
  size_t GetLength() const { return holder_->GetLength(); }
  void CopyTo(char* destination, bool terminate) const { holder_->CopyTo(destination, terminate); }
  // Leaves a copy that nobody wipes; a WipedBuffer does not.
  std::string GetText() const { return holder_->GetText(); }

 private:
  std::unique_ptr<CryptStringImpl> holder_;
};

// Assembles bytes that include a secret, and zeroes all memory that it gives back.
class WipedBuffer {
 public:
  WipedBuffer();
  WipedBuffer(const WipedBuffer&) = delete;
  WipedBuffer& operator=(const WipedBuffer&) = delete;
  ~WipedBuffer();

  // Each returns the new length.
  size_t Append(const void* data, size_t size);
  size_t Append(std::string_view text) { return Append(text.data(), text.size()); }
  size_t Append(const CryptString& secret);
  void EnsureSize(size_t needed);

  // Followed by a NUL.
  const char* GetData() const { return data_.get(); }
  size_t GetLength() const { return length_; }
  std::string_view view() const { return {data_.get(), length_}; }
  size_t capacity() const { return capacity_; }

 private:
  size_t capacity_;
  std::unique_ptr<char[]> data_;
  size_t length_ = 0;
};

// Zeroes memory in a way that the optimiser may not drop.
void Wipe(void* data, size_t size);

}  // namespace base
