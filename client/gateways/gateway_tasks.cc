/*
 * Builds the IQ requests to gateways and to private storage, and turns their answers into signals.
 * Each task sends its request in ProcessStart and reports in OnAnswer, giving back the data it was
 * made with, so that the receiver needs no record of open requests.
 */
#include "client/gateways/gateway_tasks.h"

#include <span>

#include "client/compose/fields.h"
#include "client/constants.h"
#include "client/parse/fields.h"
#include "client/tasks/stanza_id.h"

namespace client {
namespace {

using xmpp::XmlElement;

void WriteSettings(XmlElement& settings, std::span<const tagJGatewayPrivate> entries) {
  XmlElement& gateways = settings.AddChild(QN_GATEWAY_SETTINGS_GATEWAYS);
  for (const tagJGatewayPrivate& entry : entries) {
    gateways.AddChild(QN_GATEWAY_SETTINGS_GATEWAY)
        .AddTextChild(QN_GATEWAY_SETTINGS_SERVICENAME, entry.jid)
        .AddTextChild(QN_GATEWAY_SETTINGS_AUTOLOGIN, entry.auto_login ? STR_TRUE : STR_FALSE);
  }
}

void ReadSetting(const XmlElement& answer, tagJGatewayPrivate& entry) {
  const XmlElement& settings =
      Child(Child(answer, QN_PRIVATE_QUERY), QN_GATEWAY_SETTINGS_GATEWAY_SETTINGS);
  const XmlElement& gateways = Child(settings, QN_GATEWAY_SETTINGS_GATEWAYS);
  // An entry without a match keeps the flag it came with. If a JID is stored twice the last one
  // counts, and any text but STR_TRUE means false.
  for (const XmlElement& stored : gateways.Elements(QN_GATEWAY_SETTINGS_GATEWAY)) {
    if (stored.TextNamed(QN_GATEWAY_SETTINGS_SERVICENAME) != entry.jid) continue;
    entry.auto_login = stored.TextNamed(QN_GATEWAY_SETTINGS_AUTOLOGIN) == STR_TRUE;
  }
}

}  // namespace

int CJIqGatewayPrivateTask::ProcessStart() {
  const bool writes = kind() == IqKind::kWriteGatewaySettings;
  XmlElement iq = IqTo(writes ? xmpp::STR_SET : xmpp::STR_GET, kOwnServer, LongStanzaId(*this));
  // A read names the settings element too, left empty, since private storage is queried by element
  // (XEP-0049).
  XmlElement& settings =
      AddExtension(AddExtension(iq, QN_PRIVATE_QUERY), QN_GATEWAY_SETTINGS_GATEWAY_SETTINGS);
  if (writes) WriteSettings(settings, entries_);
  return SendRequest(iq);
}

bool CJIqGatewayPrivateTask::OnAnswer(const XmlElement& answer, IqStatus status) {
  const bool failed = status == IqStatus::kError;
  for (tagJGatewayPrivate& entry : entries_) {
    // After an error the entry goes out as it came in, and the signal is still given.
    if (kind() == IqKind::kReadGatewaySettings && !failed) ReadSetting(answer, entry);
    SignalResult(kind(), failed, entry);
  }
  return true;
}

int CJIqGatewayRegisterTask::ProcessStart() {
  const char* const type = kind() == IqKind::kGatewayForm ? xmpp::STR_GET : xmpp::STR_SET;
  XmlElement iq = IqTo(type, account_.jid, LongStanzaId(*this));
  XmlElement& query = AddExtension(iq, QN_REGISTER_QUERY);
  // For a form the query stays empty, which is how the fields are asked for. A removal carries no
  // user or password, even if account_ has them.
  if (kind() == IqKind::kGatewayRegister) {
    query.AddTextChild(QN_REGISTER_USERNAME, account_.user)
        .AddTextChild(QN_REGISTER_PASSWORD, account_.password.GetText());
    AddExtension(query, QN_GATEWAY_REGISTER_X);
  } else if (kind() == IqKind::kGatewayRemove) {
    query.AddChild(QN_REGISTER_REMOVE);
  }
  return SendRequest(iq);
}

bool CJIqGatewayRegisterTask::OnAnswer(const XmlElement& answer, IqStatus status) {
  // The whole answer goes along because the receiver reads the form out of it; account_ brings
  // back the follow-up that picks the next step.
  SignalResult(answer, kind(), status == IqStatus::kError, account_);
  return true;
}

int CJIqGatewayPromptTask::ProcessStart() {
  XmlElement iq = IqTo(xmpp::STR_SET, prompt_.jid, LongStanzaId(*this));
  AddExtension(iq, QN_GATEWAY_QUERY).AddTextChild(QN_GATEWAY_PROMPT, prompt_.contact);
  return SendRequest(iq);
}

bool CJIqGatewayPromptTask::OnAnswer(const XmlElement& answer, IqStatus status) {
  const XmlElement& query = Child(answer, QN_GATEWAY_QUERY);
  const XmlElement* const jid = query.FirstNamed(QN_GATEWAY_JID);
  // With a JID, the contact changes from the other service's identifier to that JID. Without one
  // it stays, and the signal tells of an error even if the status does not.
  if (jid) {
    prompt_.contact = jid->BodyText();
  } else {
    prompt_.description = query.TextNamed(QN_GATEWAY_DESC);
  }
  SignalResult(!jid || status == IqStatus::kError, prompt_);
  return true;
}

}  // namespace client
