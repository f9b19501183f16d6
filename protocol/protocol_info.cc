#include "vorkatel/protocol_info.h"

CProtocolInfo::CProtocolInfo() = default;

CProtocolInfo::CProtocolInfo(const CProtocolInfo& other) : TProtocolBase(other) {}

CProtocolInfo& CProtocolInfo::operator=(const CProtocolInfo& /*other*/) { return *this; }

CProtocolInfo::~CProtocolInfo() = default;

unsigned long CProtocolInfo::AddRef() const noexcept { return ++m_refCount; }

unsigned long CProtocolInfo::Release() const noexcept {
  const uint32_t count = --m_refCount;
  if (count == 0) delete this;
  return count;
}
