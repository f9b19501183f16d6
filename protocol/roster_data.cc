#include "vorkatel/roster_data.h"

#include "protocol/copyable.h"
#include "protocol/names.h"

namespace {

constexpr std::string_view kSubscriptions[] = {"none", "from", "to", "both", "remove"};
constexpr std::string_view kAsks[] = {"", "subscribe", "unsubscribe", "subscribed", "unsubscribed"};
constexpr std::string_view kUserTypes[] = {"", "qz", "space"};

}  // namespace

VORKATEL_DEFINE_VALUE(CRosterItem);
VORKATEL_DEFINE_VALUE(CRosterItemOperator);
VORKATEL_DEFINE_VALUE(CDelGroupOperator);
VORKATEL_DEFINE_VALUE(CRenameGroupOperator);

TProtocolBase::eSubscribe CRosterItem::SubscriptionStrToInt(const std::string& text) {
  return protocol::ValueOf(kSubscriptions, text, eSubscribe::kNone);
}

TProtocolBase::eAsk CRosterItem::AskStrToInt(const std::string& text) {
  return protocol::ValueOf(kAsks, text, eAsk::kNone);
}

TProtocolBase::eUserType CRosterItem::UserStrToInt(const std::string& text) {
  return protocol::ValueOf(kUserTypes, text, eUserType::kOther);
}

int CRosterItemOperator::add(CRosterItem* item) {
  if (item) m_items.emplace_back(item);
  return 0;
}

int CRosterItemOperator::add(const CRosterItem& item) {
  m_items.push_back(MakeRef<CRosterItem>(item));
  return 0;
}

unsigned CRosterItemOperator::counts() const { return static_cast<unsigned>(m_items.size()); }
