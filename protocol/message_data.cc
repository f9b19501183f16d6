#include "vorkatel/message_data.h"

#include "protocol/copyable.h"
#include "protocol/names.h"

namespace {

constexpr char kImConfigKey[] = "imconfig";
constexpr char kPictureUrlKey[] = "picurl";
constexpr std::string_view kInvitationSteps[] = {"invite", "accept", "deny"};

}  // namespace

VORKATEL_DEFINE_VALUE(CMessageOperator);
VORKATEL_DEFINE_VALUE(CChatStateOperator);
VORKATEL_DEFINE_VALUE(CSendSurveyOperator);
VORKATEL_DEFINE_VALUE(CBexVoiceOperator);
VORKATEL_DEFINE_VALUE(CComunitryOperator);
VORKATEL_DEFINE_VALUE(SOffLineFileOperator);
VORKATEL_DEFINE_VALUE(CXNotifyOperator);

CMessageOperator::CMessageOperator(eMessageSource source, eMessageType type)
    : m_source(source), m_type(type) {}

std::string CMessageOperator::im_config() const { return getValue(kImConfigKey); }

void CMessageOperator::im_config(const std::string& xml) { setValue(kImConfigKey, xml); }

std::string CMessageOperator::picture_url() const { return getValue(kPictureUrlKey); }

void CMessageOperator::picture_url(const std::string& url) { setValue(kPictureUrlKey, url); }

void CMessageOperator::setValue(const char* key, const std::string& value) {
  if (key) m_values.add(key, value);
}

std::string CMessageOperator::getValue(const char* key) const {
  std::string value;
  if (key) m_values.get(key, value);
  return value;
}

void CMessageOperator::pushPicInfo(const tagPicInfo& picture) { m_picInfos.push_back(picture); }

std::vector<tagPicInfo>& CMessageOperator::GetPicInfoVec() { return m_picInfos; }

std::string CBexVoiceOperator::ConvertResultToStr(int result) {
  return protocol::NameOf(kInvitationSteps, result);
}

std::string CComunitryOperator::ConverComResultToStr(int result) {
  return protocol::NameOf(kInvitationSteps, result);
}

unsigned CXNotifyOperator::size() const { return static_cast<unsigned>(m_items.size()); }
