// The attributes of a STUN message: those of RFC 3489, and the ones that the relay exchange adds.
// Each is owned by its message. Values travel big-endian and are never padded.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace base {
class ByteBuffer;
class SocketAddress;
}  // namespace base

namespace p2p {

enum class StunAttributeType : uint16_t {
  kMappedAddress = 1,
  kResponseAddress = 2,
  kChangeRequest = 3,
  kSourceAddress = 4,
  kChangedAddress = 5,
  kUsername = 6,
  kPassword = 7,
  kMessageIntegrity = 8,
  kErrorCode = 9,
  kUnknownAttributes = 10,
  kReflectedFrom = 11,
  kTransportPrefs = 12,
  kLifetime = 13,
  kAlternateServer = 14,
  kMagicCookie = 15,
  kBandwidth = 16,
  kDestinationAddress = 17,
  kPeerAddress = 18,  // Where the data of a data indication came from.
  kData = 19,
  kOptions = 0x8001,
};

enum class StunAttributeKind {
  kNone,
  kAddress,
  kUInt32,
  kByteString,
  kErrorCode,
  kTransportPrefs,
  kUInt16List,
};

StunAttributeKind GetStunAttributeKind(StunAttributeType type);

inline constexpr size_t kStunAttributeHeaderSize = 4;

class StunAddressAttribute;
class StunByteStringAttribute;
class StunErrorCodeAttribute;
class StunTransportPrefsAttribute;
class StunUInt16ListAttribute;
class StunUInt32Attribute;

class StunAttribute {
 public:
  // An attribute that is ready to Read `length` bytes. Null when the type is unknown or cannot have
  // that length.
  static std::unique_ptr<StunAttribute> Create(StunAttributeType type, uint16_t length);

  // Null when `type` is of another kind.
  static std::unique_ptr<StunAddressAttribute> CreateAddress(StunAttributeType type);
  static std::unique_ptr<StunUInt32Attribute> CreateUInt32(StunAttributeType type);
  static std::unique_ptr<StunByteStringAttribute> CreateByteString(StunAttributeType type);

  static std::unique_ptr<StunErrorCodeAttribute> CreateErrorCode();
  static std::unique_ptr<StunTransportPrefsAttribute> CreateTransportPrefs();
  static std::unique_ptr<StunUInt16ListAttribute> CreateUnknownAttributes();

  virtual ~StunAttribute() = default;

  // These move the value alone; the message takes care of the header.
  virtual bool Read(base::ByteBuffer* buffer) = 0;
  virtual void Write(base::ByteBuffer* buffer) const = 0;

  StunAttributeType type() const { return type_; }
  uint16_t length() const { return length_; }

 protected:
  StunAttribute(StunAttributeType type, size_t length) : type_(type) { set_length(length); }
  void set_length(size_t length) { length_ = static_cast<uint16_t>(length); }

 private:
  const StunAttributeType type_;
  uint16_t length_;
};

class StunAddressAttribute : public StunAttribute {
 public:
  static constexpr uint16_t kSize = 8;
  static constexpr uint8_t kIPv4 = 1;

  explicit StunAddressAttribute(StunAttributeType type) : StunAttribute(type, kSize) {}

  bool Read(base::ByteBuffer* buffer) override;
  void Write(base::ByteBuffer* buffer) const override;

  uint8_t family() const { return family_; }
  uint16_t port() const { return port_; }
  uint32_t ip() const { return ip_; }
  void SetFamily(uint8_t family) { family_ = family; }
  void SetPort(uint16_t port) { port_ = port; }
  void SetIP(uint32_t ip) { ip_ = ip; }

  base::SocketAddress address() const;

 private:
  uint8_t family_ = 0;
  uint16_t port_ = 0;
  uint32_t ip_ = 0;
};

class StunUInt32Attribute : public StunAttribute {
 public:
  static constexpr uint16_t kSize = 4;

  explicit StunUInt32Attribute(StunAttributeType type) : StunAttribute(type, kSize) {}

  bool Read(base::ByteBuffer* buffer) override;
  void Write(base::ByteBuffer* buffer) const override;

  uint32_t value() const { return value_; }
  void SetValue(uint32_t value) { value_ = value; }
  bool GetBit(int index) const { return (value_ >> index & 1) != 0; }
  void SetBit(int index, bool set);

 private:
  uint32_t value_ = 0;
};

class StunByteStringAttribute : public StunAttribute {
 public:
  StunByteStringAttribute(StunAttributeType type, uint16_t length) : StunAttribute(type, length) {}

  bool Read(base::ByteBuffer* buffer) override;
  void Write(base::ByteBuffer* buffer) const override;

  const std::string& bytes() const { return bytes_; }
  void SetBytes(std::string bytes);
  void CopyBytes(std::string_view bytes) { SetBytes(std::string(bytes)); }
  uint8_t GetByte(size_t index) const { return static_cast<uint8_t>(bytes_[index]); }
  void SetByte(size_t index, uint8_t value) { bytes_[index] = static_cast<char>(value); }

 private:
  std::string bytes_;
};

// Unlike RFC 3489, a code is split by its bits and not by its digits: 400 is class 1, number 144.
class StunErrorCodeAttribute : public StunAttribute {
 public:
  static constexpr uint16_t kMinSize = 4;

  explicit StunErrorCodeAttribute(uint16_t length)
      : StunAttribute(StunAttributeType::kErrorCode, length) {}

  bool Read(base::ByteBuffer* buffer) override;
  void Write(base::ByteBuffer* buffer) const override;

  uint8_t error_class() const { return class_; }
  uint8_t number() const { return number_; }
  int error_code() const { return class_ << 8 | number_; }
  const std::string& reason() const { return reason_; }
  void SetErrorCode(int code);
  void SetReason(std::string_view reason);

 private:
  uint8_t class_ = 0;
  uint8_t number_ = 0;
  std::string reason_;
};

class StunTransportPrefsAttribute : public StunAttribute {
 public:
  static constexpr uint16_t kBareSize = 4;
  static constexpr uint16_t kSizeWithAddress = kBareSize + StunAddressAttribute::kSize;

  explicit StunTransportPrefsAttribute(uint16_t length)
      : StunAttribute(StunAttributeType::kTransportPrefs, length) {}

  bool Read(base::ByteBuffer* buffer) override;
  void Write(base::ByteBuffer* buffer) const override;

  bool preallocate() const { return address_ != nullptr; }
  uint8_t prefs() const { return prefs_; }
  const StunAddressAttribute* address() const { return address_.get(); }
  void SetPrefs(uint8_t prefs);
  void SetPreallocateAddress(std::unique_ptr<StunAddressAttribute> address);

 private:
  uint8_t prefs_ = 0;
  std::unique_ptr<StunAddressAttribute> address_;
};

class StunUInt16ListAttribute : public StunAttribute {
 public:
  explicit StunUInt16ListAttribute(uint16_t length)
      : StunAttribute(StunAttributeType::kUnknownAttributes, length) {}

  bool Read(base::ByteBuffer* buffer) override;
  void Write(base::ByteBuffer* buffer) const override;

  size_t Size() const { return values_.size(); }
  uint16_t GetType(size_t index) const { return values_[index]; }
  void SetType(size_t index, uint16_t value) { values_[index] = value; }
  void AddType(uint16_t value);

 private:
  std::vector<uint16_t> values_;
};

}  // namespace p2p
