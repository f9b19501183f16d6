#include "vorkatel/account_data.h"

#include <utility>

#include "protocol/copyable.h"
#include "protocol/jid_list.h"

namespace {

// Null for an unknown type. As const as `lists` is.
template <typename Lists>
auto ListOf(Lists& lists, TProtocolBase::ePrivacyType type) -> decltype(&lists.m_none) {
  switch (type) {
    case TProtocolBase::ePrivacyType::kNone:
      return &lists.m_none;
    case TProtocolBase::ePrivacyType::kBlock:
      return &lists.m_block;
    case TProtocolBase::ePrivacyType::kAllow:
      return &lists.m_allow;
    case TProtocolBase::ePrivacyType::kInvisible:
      return &lists.m_invisible;
  }
  return nullptr;
}

}  // namespace

VORKATEL_DEFINE_VALUE(CPrivateItem);
VORKATEL_DEFINE_VALUE(CPrivateOperator);
VORKATEL_DEFINE_VALUE(CPrivacyOperator);
VORKATEL_DEFINE_COPYABLE(CUserTypeOperator);
VORKATEL_DEFINE_COPYABLE(CServiceOperator);

unsigned CPrivateOperator::Size() const { return static_cast<unsigned>(m_items.size()); }

std::string CPrivateOperator::GetValue(const std::string& name) const {
  for (const CPrivateItem& item : m_items) {
    if (item.m_name == name) return item.m_value;
  }
  return {};
}

void CPrivacyOperator::add(std::string jid, ePrivacyType type) {
  protocol::JidList* list = ListOf(*this, type);
  if (list && !jid.empty() && !protocol::Contains(*list, jid)) list->push_back(std::move(jid));
}

void CPrivacyOperator::erase(std::string jid, ePrivacyType type) {
  if (protocol::JidList* list = ListOf(*this, type)) std::erase(*list, jid);
}

unsigned CPrivacyOperator::count(ePrivacyType type) const {
  const protocol::JidList* list = ListOf(*this, type);
  return list ? static_cast<unsigned>(list->size()) : 0;
}

std::string CPrivacyOperator::at(unsigned index, ePrivacyType type) const {
  const protocol::JidList* list = ListOf(*this, type);
  return list ? protocol::EntryOrEmpty(*list, index) : std::string();
}

bool CPrivacyOperator::find(std::string jid, ePrivacyType type) const {
  const protocol::JidList* list = ListOf(*this, type);
  return list && protocol::Contains(*list, jid);
}

CUserTypeOperator::CUserTypeOperator() : CUserTypeOperator(eUseCondition::kByAccount) {}
CUserTypeOperator::CUserTypeOperator(eUseCondition condition) : m_condition(condition) {}

CServiceOperator::CServiceOperator() : CServiceOperator(0) {}
CServiceOperator::CServiceOperator(int product_status) : m_productStatus(product_status) {}
