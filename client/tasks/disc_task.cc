#include "client/tasks/disc_task.h"

#include "client/compose/fields.h"
#include "client/parse/fields.h"
#include "client/tasks/stanza_id.h"
#include "xmpp/constants.h"

namespace client {

using xmpp::XmlElement;

const xmpp::QName& CJDiscTask::QueryName() const {
  return kind() == IqKind::kDiscoItems ? xmpp::QN_DISCO_ITEMS_QUERY : xmpp::QN_DISCO_INFO_QUERY;
}

int CJDiscTask::ProcessStart() {
  if (kind() != IqKind::kDiscoItems && kind() != IqKind::kDiscoInfo) return kError;
  XmlElement iq = IqTo(xmpp::STR_GET, target_.jid, LongStanzaId(*this));
  AddExtension(iq, QueryName());
  return SendRequest(iq);
}

bool CJDiscTask::OnAnswer(const XmlElement& answer, IqStatus status) {
  if (answer.FirstNamed(QueryName())) {
    SignalResult(answer, kind(), status == IqStatus::kError, target_);
  }
  return true;
}

DiscoInfoResult ParseDiscoInfo(const XmlElement& answer) {
  DiscoInfoResult service;
  const XmlElement& query = Child(answer, xmpp::QN_DISCO_INFO_QUERY);
  for (const XmlElement& identity : query.Elements(xmpp::QN_DISCO_IDENTITY)) {
    service.identities.push_back({.category = identity.Attr(xmpp::QN_CATEGORY),
                                  .name = identity.Attr(xmpp::QN_NAME),
                                  .type = identity.Attr(xmpp::QN_TYPE)});
  }
  for (const XmlElement& feature : query.Elements(xmpp::QN_DISCO_FEATURE)) {
    service.features.push_back(feature.Attr(xmpp::QN_VAR));
  }
  return service;
}

}  // namespace client
