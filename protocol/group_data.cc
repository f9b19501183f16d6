#include "vorkatel/group_data.h"

#include "protocol/copyable.h"
#include "protocol/jid_list.h"
#include "protocol/names.h"

namespace {

constexpr std::string_view kRanks[] = {"none", "owner", "admin", "member", "visitor"};
constexpr std::string_view kMicrophoneActions[] = {"leaveMacro", "joinMacro", "chat", "leaveChat"};

}  // namespace

VORKATEL_DEFINE_VALUE(CRequisitionOperator);
VORKATEL_DEFINE_VALUE(CAuthorizeOperator);
VORKATEL_DEFINE_VALUE(CJoinGroupOperator);
VORKATEL_DEFINE_VALUE(CInviteJoinGroupOperator);
VORKATEL_DEFINE_VALUE(CExitGroupOperator);
VORKATEL_DEFINE_VALUE(CChangeManagerOperator);
VORKATEL_DEFINE_VALUE(CStopSpeakOperator);
VORKATEL_DEFINE_VALUE(CDestroyGroupOperator);
VORKATEL_DEFINE_VALUE(CIMGroupStatusOperator);
VORKATEL_DEFINE_VALUE(CForceAppendOperator);
VORKATEL_DEFINE_VALUE(CPropertyIMGroupOperator);
VORKATEL_DEFINE_VALUE(CPropertyMemberOperator);
VORKATEL_DEFINE_VALUE(CMicroOperator);

void CInviteJoinGroupOperator::AddJid(const std::string& jid) {
  if (!Find(jid)) m_jids.push_back(jid);
}

std::string CInviteJoinGroupOperator::At(unsigned index) const {
  return protocol::EntryOrEmpty(m_jids, index);
}

unsigned CInviteJoinGroupOperator::Size() const { return static_cast<unsigned>(m_jids.size()); }

bool CInviteJoinGroupOperator::Find(const std::string& jid) const {
  return protocol::Contains(m_jids, jid);
}

void CForceAppendOperator::AddJid(const std::string& jid) {
  if (!jid.empty() && !Find(jid)) m_jids.push_back(jid);
}

std::string CForceAppendOperator::At(unsigned index) const {
  return protocol::EntryOrEmpty(m_jids, index);
}

unsigned CForceAppendOperator::Size() const { return static_cast<unsigned>(m_jids.size()); }

bool CForceAppendOperator::Find(const std::string& jid) const {
  return protocol::Contains(m_jids, jid);
}

std::string CChangeManagerOperator::IntConvertStr(int rank) {
  return protocol::NameOf(kRanks, rank);
}

int CChangeManagerOperator::StrConvertInt(const std::string& text) {
  return protocol::ValueOfAnyCase(kRanks, text, kUnknown);
}

int CMicroOperator::StrConvertInt(const std::string& text) {
  return protocol::ValueOfAnyCase(kMicrophoneActions, text, kLeaveMicrophone);
}
