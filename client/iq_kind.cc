#include "client/iq_kind.h"

#include "xmpp/constants.h"

namespace client {

std::optional<IqStatus> IqStatusOf(const xmpp::XmlElement& iq) {
  const std::string& type = iq.Attr(xmpp::QN_TYPE);
  if (type == xmpp::STR_RESULT) return IqStatus::kResult;
  if (type == xmpp::STR_ERROR) return IqStatus::kError;
  if (type == xmpp::STR_SET) return IqStatus::kSet;
  if (type == xmpp::STR_GET) return IqStatus::kGet;
  return std::nullopt;
}

}  // namespace client
