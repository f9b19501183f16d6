#include "vorkatel/session_data.h"

#include <utility>

#include "protocol/copyable.h"

namespace {

constexpr char kDefaultResource[] = "/qz";

template <typename T>
T* FindNamed(const std::vector<std::unique_ptr<T>>& list, const std::string& name) {
  for (const std::unique_ptr<T>& entry : list) {
    if (entry->m_name == name) return entry.get();
  }
  return nullptr;
}

template <typename T>
T* EntryOrNull(const std::vector<std::unique_ptr<T>>& list, unsigned index) {
  return index < list.size() ? list[index].get() : nullptr;
}

}  // namespace

VORKATEL_DEFINE_VALUE(CJSessionId);

CJSessionId::CJSessionId(std::string id, std::string initiator)
    : m_id(std::move(id)), m_initiator(std::move(initiator)) {}

bool CJSessionId::operator==(const CJSessionId& other) const {
  return m_id == other.m_id && m_initiator == other.m_initiator;
}

VORKATEL_DEFINE_VALUE(SessionAttr);

void SessionAttr::SetName(const std::string& name) { m_name = name; }

std::string SessionAttr::GetName() const { return m_name; }

void SessionAttr::SetValue(const std::string& value) { m_value = value; }

std::string SessionAttr::GetValue() const { return m_value; }

struct SessionObj::Block {
  SessionObj* m_parent = nullptr;
  std::vector<std::unique_ptr<SessionAttr>> m_attrs;
  std::vector<std::unique_ptr<SessionObj>> m_children;
};

SessionObj::SessionObj() : m_block(std::make_unique<Block>()) {}
SessionObj::~SessionObj() = default;

bool SessionObj::AddAttr(const std::string& name, const std::string& value) {
  if (name.empty()) return false;
  SessionAttr* attr = GetAttr(name);
  if (!attr) attr = m_block->m_attrs.emplace_back(std::make_unique<SessionAttr>()).get();
  attr->m_name = name;
  attr->m_value = value;
  return true;
}

bool SessionObj::AddAttr(SessionAttr* attr) {
  if (!attr || GetAttr(attr->m_name)) return false;
  m_block->m_attrs.emplace_back(attr);
  return true;
}

SessionAttr* SessionObj::GetAttr(const std::string& name) const {
  return FindNamed(m_block->m_attrs, name);
}

SessionAttr* SessionObj::AtAttr(unsigned index) const {
  return EntryOrNull(m_block->m_attrs, index);
}

unsigned SessionObj::CountAttr() const { return static_cast<unsigned>(m_block->m_attrs.size()); }

SessionObj* SessionObj::Parent() const { return m_block->m_parent; }

SessionObj* SessionObj::Parent(SessionObj* parent) {
  return parent ? std::exchange(m_block->m_parent, parent) : nullptr;
}

bool SessionObj::AddChild(SessionObj* child) {
  if (!child || child->m_name.empty() || GetChild(child->m_name)) return false;
  m_block->m_children.emplace_back(child);
  return true;
}

SessionObj* SessionObj::GetChild(const std::string& name) const {
  return FindNamed(m_block->m_children, name);
}

SessionObj* SessionObj::AtChild(unsigned index) const {
  return EntryOrNull(m_block->m_children, index);
}

unsigned SessionObj::CountChild() const {
  return static_cast<unsigned>(m_block->m_children.size());
}

CJFileItem::Item::Item() = default;
CJFileItem::Item::Item(const Item& other) = default;
CJFileItem::Item& CJFileItem::Item::operator=(const Item& other) = default;
CJFileItem::Item::~Item() = default;

CJFileItem::CJFileItem() : m_items(std::make_unique<std::vector<Item>>()) {}
CJFileItem::~CJFileItem() = default;

CJFileItem::CJFileItem(const CJFileItem& other) : CJFileItem() { *this = other; }

CJFileItem& CJFileItem::operator=(const CJFileItem& other) {
  *m_items = *other.m_items;
  return *this;
}

const CJFileItem::Item* CJFileItem::At(unsigned index) const {
  return index < Counts() ? &(*m_items)[index] : nullptr;
}

bool CJFileItem::Add(const Item& item) {
  m_items->push_back(item);
  return true;
}

bool CJFileItem::Remove(unsigned index) {
  if (index >= Counts()) return false;
  m_items->erase(m_items->begin() + index);
  return true;
}

unsigned CJFileItem::Counts() const { return static_cast<unsigned>(m_items->size()); }

VORKATEL_DEFINE_VALUE(SSessionBase);

const char* SSessionBase::GetPeerJid() const { return m_peerJid.c_str(); }

SSessionBase::TSessionType_ SSessionBase::GetSessionType() const { return m_sessionType; }

void SSessionBase::SetSessionType(TSessionType_ type) { m_sessionType = type; }

CSessionOperator::CSessionOperator() = default;
CSessionOperator::~CSessionOperator() = default;

SessionObj* CSessionOperator::CreateSessionObj() {
  if (!m_sessionObj) m_sessionObj = std::make_unique<SessionObj>();
  return m_sessionObj.get();
}

const SessionObj* CSessionOperator::GetSessionObj() const { return m_sessionObj.get(); }

CJFileItem* CSessionOperator::CreateFileItem() {
  if (!m_fileItems) m_fileItems = std::make_unique<CJFileItem>();
  return m_fileItems.get();
}

const CJFileItem* CSessionOperator::GetFileItem() const { return m_fileItems.get(); }

std::string CSessionOperator::GetTo() {
  if (m_to.find('/') == std::string::npos) m_to += kDefaultResource;
  return m_to;
}
