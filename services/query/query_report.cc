#include "services/query/query_report.h"

#include "services/query/command_stanzas.h"
#include "services/query/listing_stanzas.h"
#include "services/query/probe_stanzas.h"
#include "xmpp/constants.h"

namespace services {
namespace {

std::optional<QueryReport> ClassifyDovaStanza(const xmpp::XmlElement& stanza, bool pending) {
  if (stanza.Name() == xmpp::QN_IQ) return ReadListingStanza(stanza, pending);
  if (stanza.Name() == xmpp::QN_PRESENCE) return ReadProbeStanza(stanza);
  return std::nullopt;
}

}  // namespace

void* QueryReport::data() {
  switch (kind) {
    case JQueryKind::kListingRequest:
      return &record->listingRequest;
    case JQueryKind::kListingPage:
      return &record->listingAnswer;
    case JQueryKind::kProbeAnswer:
    case JQueryKind::kProbe:
      return &record->probeAnswer;
    default:
      return text ? text->data() : nullptr;
  }
}

std::optional<QueryReport> ReadQueryReport(const xmpp::XmlElement& stanza, const xmpp::Jid& own_jid,
                                           bool pending) {
  std::optional<QueryReport> command = ReadCommandStanza(stanza, own_jid);
  if (command && command->TakesStanza()) return command;
  std::optional<QueryReport> dova = ClassifyDovaStanza(stanza, pending);
  return dova ? std::move(dova) : std::move(command);
}

}  // namespace services
