#include "base/text/crypt_string.h"

#include <algorithm>

namespace base {
namespace {

constexpr size_t kInitialCapacity = 32;

}  // namespace

void EmptyCryptStringImpl::CopyTo(char* destination, bool terminate) const {
  if (terminate) *destination = '\0';
}

std::unique_ptr<CryptStringImpl> EmptyCryptStringImpl::Copy() const {
  return std::make_unique<EmptyCryptStringImpl>();
}

void InsecureCryptStringImpl::CopyTo(char* destination, bool terminate) const {
  std::copy_n(password_.c_str(), password_.size() + (terminate ? 1 : 0), destination);
}

std::unique_ptr<CryptStringImpl> InsecureCryptStringImpl::Copy() const {
  return std::make_unique<InsecureCryptStringImpl>(password_);
}

CryptString::CryptString() : holder_(std::make_unique<EmptyCryptStringImpl>()) {}

CryptString::CryptString(std::string_view password)
    : holder_(std::make_unique<InsecureCryptStringImpl>(password)) {}

CryptString::CryptString(std::unique_ptr<CryptStringImpl> holder)
    : holder_(holder ? std::move(holder) : std::make_unique<EmptyCryptStringImpl>()) {}

CryptString& CryptString::operator=(const CryptString& other) {
  if (this != &other) holder_ = other.holder_->Copy();
  return *this;
}

WipedBuffer::WipedBuffer()
    : capacity_(kInitialCapacity), data_(std::make_unique<char[]>(kInitialCapacity)) {}

WipedBuffer::~WipedBuffer() { Wipe(data_.get(), capacity_); }

size_t WipedBuffer::Append(const void* data, size_t size) {
  EnsureSize(length_ + size + 1);
  *std::copy_n(static_cast<const char*>(data), size, &data_[length_]) = '\0';
  return length_ += size;
}

size_t WipedBuffer::Append(const CryptString& secret) {
  const size_t size = secret.GetLength();
  EnsureSize(length_ + size + 1);
  secret.CopyTo(&data_[length_], /*terminate=*/true);
  return length_ += size;
}

void WipedBuffer::EnsureSize(size_t needed) {
  if (needed <= capacity_) return;
  size_t capacity = capacity_;
  while (capacity < needed) capacity *= 2;
  auto data = std::make_unique<char[]>(capacity);
  std::copy_n(data_.get(), length_, data.get());
  Wipe(data_.get(), capacity_);
  data_ = std::move(data);
  capacity_ = capacity;
}

void Wipe(void* data, size_t size) {
  volatile char* const bytes = static_cast<char*>(data);
  for (size_t i = 0; i < size; ++i) bytes[i] = 0;
}

}  // namespace base
