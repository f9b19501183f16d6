// A STUN message in the form of RFC 3489. Checks between peers, questions to a STUN server and the
// relay exchange all use it. A plain value that owns its attributes.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/net/socket_address.h"
#include "p2p/base/stun_attribute.h"

namespace p2p {

enum class StunMessageType : uint16_t {
  kNone = 0,
  kBindingRequest = 0x0001,
  kBindingResponse = 0x0101,
  kBindingErrorResponse = 0x0111,
  kSharedSecretRequest = 0x0002,
  kSharedSecretResponse = 0x0102,
  kSharedSecretErrorResponse = 0x0112,
  kAllocateRequest = 0x0003,
  kAllocateResponse = 0x0103,
  kAllocateErrorResponse = 0x0113,
  kSendRequest = 0x0004,
  kSendResponse = 0x0104,
  kSendErrorResponse = 0x0114,
  kDataIndication = 0x0115,
};

// Any type that is not a request counts as a binding request.
StunMessageType GetStunResponseType(StunMessageType request);
StunMessageType GetStunErrorResponseType(StunMessageType request);

struct StunError {
  int code;
  std::string_view reason;
};

inline constexpr StunError kStunBadRequest = {400, "BAD REQUEST"};
inline constexpr StunError kStunStaleCredentials = {430, "STALE CREDENTIALS"};
inline constexpr StunError kStunServerError = {500, "SERVER ERROR"};

inline constexpr size_t kStunHeaderSize = 20;
inline constexpr size_t kStunTransactionIdOffset = 4;
inline constexpr size_t kStunTransactionIdSize = 16;

// Whether the length in the header accounts for exactly this packet. It tells nearly all data from
// STUN without parsing.
inline bool HasStunFraming(std::string_view packet) {
  if (packet.size() < kStunHeaderSize) return false;
  const size_t length = static_cast<uint8_t>(packet[2]) << 8 | static_cast<uint8_t>(packet[3]);
  return packet.size() == kStunHeaderSize + length;
}

enum class StunParsing {
  kStrict,
  // Skips unknown attributes above 0x7FFF, which a STUN server is free to add to its answers.
  kSkipOptional,
};

class StunMessage {
 public:
  StunMessage() = default;
  StunMessage(StunMessageType type, std::string_view transaction_id)
      : type_(type), transaction_id_(transaction_id) {}

  // The message at the start of `packet`.
  static std::optional<StunMessage> Parse(std::string_view packet,
                                          StunParsing parsing = StunParsing::kStrict);
  std::string Serialize() const;

  // Leaves what follows the message unread.
  bool Read(base::ByteBuffer* buffer, StunParsing parsing = StunParsing::kStrict);
  void Write(base::ByteBuffer* buffer) const;

  StunMessageType type() const { return type_; }
  uint16_t length() const { return length_; }
  const std::string& transaction_id() const { return transaction_id_; }
  void SetType(StunMessageType type) { type_ = type; }
  void SetTransactionID(std::string_view id) { transaction_id_ = id; }

  // The attribute's value must be complete, since its length is counted now.
  void AddAttribute(std::unique_ptr<StunAttribute> attribute);
  // `type` must be of the matching kind.
  void AddAddress(StunAttributeType type, const base::SocketAddress& address);
  void AddUInt32(StunAttributeType type, uint32_t value);
  void AddBytes(StunAttributeType type, std::string_view bytes);
  void AddError(const StunError& error);

  // The first attribute of that type. Null when there is none, or the type is of another kind.
  const StunAttribute* GetAttribute(StunAttributeType type) const;
  const StunAddressAttribute* GetAddress(StunAttributeType type) const;
  const StunUInt32Attribute* GetUInt32(StunAttributeType type) const;
  const StunByteStringAttribute* GetByteString(StunAttributeType type) const;
  const StunErrorCodeAttribute* GetErrorCode() const;
  const StunUInt16ListAttribute* GetUnknownAttributes() const;
  const StunTransportPrefsAttribute* GetTransportPrefs() const;

  // Nothing when the address is absent or of another family.
  std::optional<base::SocketAddress> GetIPv4Address(StunAttributeType type) const;

 private:
  bool ReadAttribute(base::ByteBuffer* buffer, StunParsing parsing);

  template <typename Attribute>
  const Attribute* Get(StunAttributeType type, StunAttributeKind kind) const;

  StunMessageType type_ = StunMessageType::kNone;
  uint16_t length_ = 0;
  std::string transaction_id_ = std::string(kStunTransactionIdSize, '0');
  std::vector<std::unique_ptr<StunAttribute>> attrs_;
};

}  // namespace p2p
