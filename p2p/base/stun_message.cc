#include "p2p/base/stun_message.h"

#include <utility>

#include "base/net/byte_buffer.h"

namespace p2p {
namespace {

struct Exchange {
  StunMessageType request;
  StunMessageType response;
  StunMessageType error_response;
};

constexpr Exchange kExchanges[] = {
    {StunMessageType::kBindingRequest, StunMessageType::kBindingResponse,
     StunMessageType::kBindingErrorResponse},
    {StunMessageType::kSharedSecretRequest, StunMessageType::kSharedSecretResponse,
     StunMessageType::kSharedSecretErrorResponse},
    {StunMessageType::kAllocateRequest, StunMessageType::kAllocateResponse,
     StunMessageType::kAllocateErrorResponse},
    {StunMessageType::kSendRequest, StunMessageType::kSendResponse,
     StunMessageType::kSendErrorResponse},
};

constexpr uint16_t kFirstOptionalAttribute = 0x8000;

const Exchange& FindExchange(StunMessageType request) {
  for (const Exchange& exchange : kExchanges) {
    if (exchange.request == request) return exchange;
  }
  return kExchanges[0];
}

}  // namespace

StunMessageType GetStunResponseType(StunMessageType request) {
  return FindExchange(request).response;
}

StunMessageType GetStunErrorResponseType(StunMessageType request) {
  return FindExchange(request).error_response;
}

std::optional<StunMessage> StunMessage::Parse(std::string_view packet, StunParsing parsing) {
  base::ByteBuffer buffer(packet.data(), packet.size());
  StunMessage message;
  if (!message.Read(&buffer, parsing)) return std::nullopt;
  return message;
}

std::string StunMessage::Serialize() const {
  base::ByteBuffer buffer;
  Write(&buffer);
  return {buffer.Data(), buffer.Length()};
}

bool StunMessage::Read(base::ByteBuffer* buffer, StunParsing parsing) {
  uint16_t type;
  uint16_t length;
  std::string id;
  if (!buffer->ReadUInt16(&type) || !buffer->ReadUInt16(&length) ||
      !buffer->ReadString(&id, kStunTransactionIdSize) || length > buffer->Length()) {
    return false;
  }

  // The length is counted anew, so that it stays true when an attribute is skipped.
  *this = StunMessage(static_cast<StunMessageType>(type), id);
  const size_t rest = buffer->Length() - length;
  while (buffer->Length() > rest) {
    if (!ReadAttribute(buffer, parsing)) return false;
  }
  return buffer->Length() == rest;
}

bool StunMessage::ReadAttribute(base::ByteBuffer* buffer, StunParsing parsing) {
  uint16_t number;
  uint16_t length;
  if (!buffer->ReadUInt16(&number) || !buffer->ReadUInt16(&length)) return false;

  const auto type = static_cast<StunAttributeType>(number);
  if (parsing == StunParsing::kSkipOptional && number >= kFirstOptionalAttribute &&
      GetStunAttributeKind(type) == StunAttributeKind::kNone) {
    std::string skipped;
    return buffer->ReadString(&skipped, length);
  }

  std::unique_ptr<StunAttribute> attribute = StunAttribute::Create(type, length);
  if (!attribute || !attribute->Read(buffer)) return false;
  AddAttribute(std::move(attribute));
  return true;
}

void StunMessage::Write(base::ByteBuffer* buffer) const {
  buffer->WriteUInt16(static_cast<uint16_t>(type_));
  buffer->WriteUInt16(length_);
  buffer->WriteString(transaction_id_);
  for (const auto& attribute : attrs_) {
    buffer->WriteUInt16(static_cast<uint16_t>(attribute->type()));
    buffer->WriteUInt16(attribute->length());
    attribute->Write(buffer);
  }
}

void StunMessage::AddAttribute(std::unique_ptr<StunAttribute> attribute) {
  length_ += kStunAttributeHeaderSize + attribute->length();
  attrs_.push_back(std::move(attribute));
}

void StunMessage::AddAddress(StunAttributeType type, const base::SocketAddress& address) {
  auto attribute = StunAttribute::CreateAddress(type);
  attribute->SetFamily(StunAddressAttribute::kIPv4);
  attribute->SetPort(address.port());
  attribute->SetIP(address.ip());
  AddAttribute(std::move(attribute));
}

void StunMessage::AddUInt32(StunAttributeType type, uint32_t value) {
  auto attribute = StunAttribute::CreateUInt32(type);
  attribute->SetValue(value);
  AddAttribute(std::move(attribute));
}

void StunMessage::AddBytes(StunAttributeType type, std::string_view bytes) {
  auto attribute = StunAttribute::CreateByteString(type);
  attribute->CopyBytes(bytes);
  AddAttribute(std::move(attribute));
}

void StunMessage::AddError(const StunError& error) {
  auto attribute = StunAttribute::CreateErrorCode();
  attribute->SetErrorCode(error.code);
  attribute->SetReason(error.reason);
  AddAttribute(std::move(attribute));
}

const StunAttribute* StunMessage::GetAttribute(StunAttributeType type) const {
  for (const auto& attribute : attrs_) {
    if (attribute->type() == type) return attribute.get();
  }
  return nullptr;
}

template <typename Attribute>
const Attribute* StunMessage::Get(StunAttributeType type, StunAttributeKind kind) const {
  if (GetStunAttributeKind(type) != kind) return nullptr;
  return static_cast<const Attribute*>(GetAttribute(type));
}

const StunAddressAttribute* StunMessage::GetAddress(StunAttributeType type) const {
  return Get<StunAddressAttribute>(type, StunAttributeKind::kAddress);
}

const StunUInt32Attribute* StunMessage::GetUInt32(StunAttributeType type) const {
  return Get<StunUInt32Attribute>(type, StunAttributeKind::kUInt32);
}

const StunByteStringAttribute* StunMessage::GetByteString(StunAttributeType type) const {
  return Get<StunByteStringAttribute>(type, StunAttributeKind::kByteString);
}

const StunErrorCodeAttribute* StunMessage::GetErrorCode() const {
  return Get<StunErrorCodeAttribute>(StunAttributeType::kErrorCode, StunAttributeKind::kErrorCode);
}

const StunUInt16ListAttribute* StunMessage::GetUnknownAttributes() const {
  return Get<StunUInt16ListAttribute>(StunAttributeType::kUnknownAttributes,
                                      StunAttributeKind::kUInt16List);
}

const StunTransportPrefsAttribute* StunMessage::GetTransportPrefs() const {
  return Get<StunTransportPrefsAttribute>(StunAttributeType::kTransportPrefs,
                                          StunAttributeKind::kTransportPrefs);
}

std::optional<base::SocketAddress> StunMessage::GetIPv4Address(StunAttributeType type) const {
  const StunAddressAttribute* attribute = GetAddress(type);
  if (!attribute || attribute->family() != StunAddressAttribute::kIPv4) return std::nullopt;
  return attribute->address();
}

}  // namespace p2p
