#include "vorkatel/records.h"

#include <algorithm>
#include <cstdlib>

#include "protocol/copyable.h"

VORKATEL_DEFINE_VALUE(CReason);
VORKATEL_DEFINE_VALUE(CStringVec);
VORKATEL_DEFINE_VALUE(tagPicInfo);
VORKATEL_DEFINE_VALUE(CCustomIqOperator);

CReason::CReason(int code, const char* text) : m_code(code), m_text(text ? text : "") {}

std::string CReason::code() const { return std::to_string(m_code); }

void CReason::code(const std::string& decimal) {
  const long long value = std::strtoll(decimal.c_str(), nullptr, 10);
  m_code = static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

void CReason::text(const std::string& text) { m_text = text; }

void CStringVec::add(const std::string& key, const std::string& value) {
  m_pairs.insert_or_assign(key, value);
}

bool CStringVec::modify(const std::string& key, const std::string& value) {
  const auto found = m_pairs.find(key);
  if (found == m_pairs.end()) return false;
  found->second = value;
  return true;
}

bool CStringVec::get(const std::string& key, std::string& value) const {
  const auto found = m_pairs.find(key);
  if (found == m_pairs.end()) return false;
  value = found->second;
  return true;
}

CCustomIqOperator::CCustomIqOperator(const std::string& payload) : m_payload(payload) {}
