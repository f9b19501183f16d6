#include "client/presence_codes.h"

#include "xmpp/constants.h"

namespace client {
namespace {

using Show = xmpp::Status::Show;

struct ShowName {
  Show show;
  int code;
  std::string_view text;
};

constexpr ShowName kShowNames[] = {
    {Show::kOnline, JShow::kAvailable, ""},
    {Show::kAway, JShow::kAway, xmpp::STR_SHOW_AWAY},
    {Show::kDoNotDisturb, JShow::kDoNotDisturb, xmpp::STR_SHOW_DND},
    {Show::kExtendedAway, JShow::kExtendedAway, xmpp::STR_SHOW_XA},
    {Show::kFreeForChat, JShow::kFreeForChat, xmpp::STR_SHOW_CHAT},
    {Show::kInvisible, JShow::kInvisible, ""},
};

constexpr ShowName kNoShow = {Show::kNone, JShow::kNone, ""};

template <typename Value>
const ShowName& Find(Value ShowName::*column, Value value) {
  for (const ShowName& name : kShowNames) {
    if (name.*column == value) return name;
  }
  return kNoShow;
}

}  // namespace

Show ShowFromCode(int code) { return Find(&ShowName::code, code).show; }

int ShowToCode(Show show) { return Find(&ShowName::show, show).code; }

std::string_view ShowText(Show show) { return Find(&ShowName::show, show).text; }

Show ShowFromText(std::string_view text) {
  return text.empty() ? Show::kNone : Find(&ShowName::text, text).show;
}

RefPtr<CStatusOperator> StatusToOperator(const xmpp::Status& status) {
  auto presence = MakeRef<CStatusOperator>();
  presence->m_jid = status.jid.Str();
  presence->m_status = status.status;
  presence->m_localAddress = status.local_address;
  presence->m_appVersion = status.app_version;
  presence->m_appType = status.app_type;
  presence->m_show = ShowToCode(status.show);
  return presence;
}

}  // namespace client
