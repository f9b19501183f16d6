#include "p2p/base/stun_attribute.h"

#include <utility>

#include "base/net/byte_buffer.h"
#include "base/net/socket_address.h"

namespace p2p {
namespace {

using Kind = StunAttributeKind;
using Type = StunAttributeType;

// The lengths from `min` to `max` in strides of `step`.
struct Lengths {
  bool Contains(uint16_t length) const {
    return length >= min && length <= max && (length - min) % step == 0;
  }

  uint16_t min;
  uint16_t max = UINT16_MAX;
  uint16_t step = 1;
};

constexpr Lengths Exactly(uint16_t length) { return {length, length}; }
constexpr Lengths MultiplesOf(uint16_t step) { return {0, UINT16_MAX, step}; }

constexpr Lengths kAddressLength = Exactly(StunAddressAttribute::kSize);
constexpr Lengths kUInt32Length = Exactly(StunUInt32Attribute::kSize);
constexpr Lengths kIntegrityLength = Exactly(20);
constexpr Lengths kTransportPrefsLengths = {StunTransportPrefsAttribute::kBareSize,
                                            StunTransportPrefsAttribute::kSizeWithAddress,
                                            StunAddressAttribute::kSize};

struct AttributeRule {
  Type type;
  Kind kind;
  Lengths lengths;
};

constexpr AttributeRule kAttributeRules[] = {
    {Type::kMappedAddress, Kind::kAddress, kAddressLength},
    {Type::kResponseAddress, Kind::kAddress, kAddressLength},
    {Type::kChangeRequest, Kind::kUInt32, kUInt32Length},
    {Type::kSourceAddress, Kind::kAddress, kAddressLength},
    {Type::kChangedAddress, Kind::kAddress, kAddressLength},
    {Type::kUsername, Kind::kByteString, MultiplesOf(4)},
    {Type::kPassword, Kind::kByteString, MultiplesOf(4)},
    {Type::kMessageIntegrity, Kind::kByteString, kIntegrityLength},
    {Type::kErrorCode, Kind::kErrorCode, {StunErrorCodeAttribute::kMinSize}},
    {Type::kUnknownAttributes, Kind::kUInt16List, MultiplesOf(2)},
    {Type::kReflectedFrom, Kind::kAddress, kAddressLength},
    {Type::kTransportPrefs, Kind::kTransportPrefs, kTransportPrefsLengths},
    {Type::kLifetime, Kind::kUInt32, kUInt32Length},
    {Type::kAlternateServer, Kind::kAddress, kAddressLength},
    {Type::kMagicCookie, Kind::kByteString, MultiplesOf(4)},
    {Type::kBandwidth, Kind::kUInt32, kUInt32Length},
    {Type::kDestinationAddress, Kind::kAddress, kAddressLength},
    {Type::kPeerAddress, Kind::kAddress, kAddressLength},
    {Type::kData, Kind::kByteString, MultiplesOf(1)},
    {Type::kOptions, Kind::kUInt32, kUInt32Length},
};

constexpr int kErrorClassMask = 0x7;
constexpr uint32_t kPreallocateFlag = 0x4;
constexpr uint32_t kPrefsMask = 0x3;

const AttributeRule* FindRule(Type type) {
  for (const AttributeRule& rule : kAttributeRules) {
    if (rule.type == type) return &rule;
  }
  return nullptr;
}

}  // namespace

StunAttributeKind GetStunAttributeKind(StunAttributeType type) {
  const AttributeRule* rule = FindRule(type);
  return rule ? rule->kind : Kind::kNone;
}

std::unique_ptr<StunAttribute> StunAttribute::Create(StunAttributeType type, uint16_t length) {
  const AttributeRule* rule = FindRule(type);
  if (!rule || !rule->lengths.Contains(length)) return nullptr;
  switch (rule->kind) {
    case Kind::kAddress:
      return std::make_unique<StunAddressAttribute>(type);
    case Kind::kUInt32:
      return std::make_unique<StunUInt32Attribute>(type);
    case Kind::kByteString:
      return std::make_unique<StunByteStringAttribute>(type, length);
    case Kind::kErrorCode:
      return std::make_unique<StunErrorCodeAttribute>(length);
    case Kind::kTransportPrefs:
      return std::make_unique<StunTransportPrefsAttribute>(length);
    case Kind::kUInt16List:
      return std::make_unique<StunUInt16ListAttribute>(length);
    case Kind::kNone:
      break;
  }
  return nullptr;
}

std::unique_ptr<StunAddressAttribute> StunAttribute::CreateAddress(StunAttributeType type) {
  if (GetStunAttributeKind(type) != Kind::kAddress) return nullptr;
  return std::make_unique<StunAddressAttribute>(type);
}

std::unique_ptr<StunUInt32Attribute> StunAttribute::CreateUInt32(StunAttributeType type) {
  if (GetStunAttributeKind(type) != Kind::kUInt32) return nullptr;
  return std::make_unique<StunUInt32Attribute>(type);
}

std::unique_ptr<StunByteStringAttribute> StunAttribute::CreateByteString(StunAttributeType type) {
  if (GetStunAttributeKind(type) != Kind::kByteString) return nullptr;
  return std::make_unique<StunByteStringAttribute>(type, 0);
}

std::unique_ptr<StunErrorCodeAttribute> StunAttribute::CreateErrorCode() {
  return std::make_unique<StunErrorCodeAttribute>(StunErrorCodeAttribute::kMinSize);
}

std::unique_ptr<StunTransportPrefsAttribute> StunAttribute::CreateTransportPrefs() {
  return std::make_unique<StunTransportPrefsAttribute>(StunTransportPrefsAttribute::kBareSize);
}

std::unique_ptr<StunUInt16ListAttribute> StunAttribute::CreateUnknownAttributes() {
  return std::make_unique<StunUInt16ListAttribute>(0);
}

bool StunAddressAttribute::Read(base::ByteBuffer* buffer) {
  uint8_t unused;
  return buffer->ReadUInt8(&unused) && buffer->ReadUInt8(&family_) && buffer->ReadUInt16(&port_) &&
         buffer->ReadUInt32(&ip_);
}

void StunAddressAttribute::Write(base::ByteBuffer* buffer) const {
  buffer->WriteUInt8(0);
  buffer->WriteUInt8(family_);
  buffer->WriteUInt16(port_);
  buffer->WriteUInt32(ip_);
}

base::SocketAddress StunAddressAttribute::address() const { return {ip_, port_}; }

bool StunUInt32Attribute::Read(base::ByteBuffer* buffer) { return buffer->ReadUInt32(&value_); }

void StunUInt32Attribute::Write(base::ByteBuffer* buffer) const { buffer->WriteUInt32(value_); }

void StunUInt32Attribute::SetBit(int index, bool set) {
  const uint32_t bit = uint32_t{1} << index;
  value_ = set ? value_ | bit : value_ & ~bit;
}

bool StunByteStringAttribute::Read(base::ByteBuffer* buffer) {
  bytes_.clear();
  return buffer->ReadString(&bytes_, length());
}

void StunByteStringAttribute::Write(base::ByteBuffer* buffer) const { buffer->WriteString(bytes_); }

void StunByteStringAttribute::SetBytes(std::string bytes) {
  bytes_ = std::move(bytes);
  set_length(bytes_.size());
}

bool StunErrorCodeAttribute::Read(base::ByteBuffer* buffer) {
  uint32_t code;
  if (!buffer->ReadUInt32(&code)) return false;
  SetErrorCode(static_cast<int>(code));
  reason_.clear();
  return buffer->ReadString(&reason_, length() - kMinSize);
}

void StunErrorCodeAttribute::Write(base::ByteBuffer* buffer) const {
  buffer->WriteUInt32(error_code());
  buffer->WriteString(reason_);
}

void StunErrorCodeAttribute::SetErrorCode(int code) {
  class_ = code >> 8 & kErrorClassMask;
  number_ = static_cast<uint8_t>(code);
}

void StunErrorCodeAttribute::SetReason(std::string_view reason) {
  reason_ = reason;
  set_length(kMinSize + reason.size());
}

bool StunTransportPrefsAttribute::Read(base::ByteBuffer* buffer) {
  uint32_t flags;
  if (!buffer->ReadUInt32(&flags)) return false;
  prefs_ = flags & kPrefsMask;
  address_.reset();
  if (!(flags & kPreallocateFlag)) return length() == kBareSize;
  address_ = CreateAddress(Type::kSourceAddress);
  return length() == kSizeWithAddress && address_->Read(buffer);
}

void StunTransportPrefsAttribute::Write(base::ByteBuffer* buffer) const {
  buffer->WriteUInt32((address_ ? kPreallocateFlag : 0) | prefs_);
  if (address_) address_->Write(buffer);
}

void StunTransportPrefsAttribute::SetPrefs(uint8_t prefs) { prefs_ = prefs & kPrefsMask; }

void StunTransportPrefsAttribute::SetPreallocateAddress(
    std::unique_ptr<StunAddressAttribute> address) {
  address_ = std::move(address);
  set_length(address_ ? kSizeWithAddress : kBareSize);
}

bool StunUInt16ListAttribute::Read(base::ByteBuffer* buffer) {
  values_.resize(length() / sizeof(uint16_t));
  for (uint16_t& value : values_) {
    if (!buffer->ReadUInt16(&value)) return false;
  }
  return true;
}

void StunUInt16ListAttribute::Write(base::ByteBuffer* buffer) const {
  for (const uint16_t value : values_) buffer->WriteUInt16(value);
}

void StunUInt16ListAttribute::AddType(uint16_t value) {
  values_.push_back(value);
  set_length(values_.size() * sizeof(uint16_t));
}

}  // namespace p2p
