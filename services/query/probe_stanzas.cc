#include "services/query/probe_stanzas.h"

#include "base/text/fixed_text.h"
#include "services/query/record_list.h"
#include "xmpp/constants.h"

namespace services {
namespace {

using base::ReadField;
using base::WriteField;
using xmpp::QName;
using xmpp::XmlElement;

constexpr char kProbeType[] = "probe";

constexpr char NS_PROBE[] = "dova:probe";
constexpr QName QN_PROBE_TEXT{NS_PROBE, "u"};
constexpr QName QN_PROBE_ITEMS{NS_PROBE, "items"};
constexpr QName QN_PROBE_ITEM{NS_PROBE, "item"};
constexpr QName QN_APP_TYPE{"", "app_type"};
constexpr QName QN_APP_VER{"", "app_ver"};

void ParseProbeItems(const XmlElement& items, OwnedQueryRecord& record) {
  QueryProbeAnswer& answer = record.probeAnswer;
  for (const XmlElement& element : items.Elements(QN_PROBE_ITEM)) {
    if (element.Attr(xmpp::QN_TYPE) == xmpp::STR_UNAVAILABLE) continue;
    QueryProbeItem* const item = PushFront(record.items, answer.items, answer.itemCount);
    if (!item) return;
    WriteField(item->jid, element.Attr(xmpp::QN_JID));
    WriteField(item->type, element.Attr(xmpp::QN_TYPE));
    WriteField(item->name, element.Attr(xmpp::QN_NAME));
    WriteField(item->app_ver, element.Attr(QN_APP_VER));
    WriteField(item->app_type, element.Attr(QN_APP_TYPE));
  }
}

}  // namespace

XmlElement MakeProbe(std::string_view peer, const QueryProbeRequest& request) {
  XmlElement presence(xmpp::QN_PRESENCE);
  presence.SetAttr(xmpp::QN_TO, peer).SetAttr(xmpp::QN_TYPE, kProbeType);
  presence.AddChild(QN_PROBE_TEXT, xmpp::kDeclareNamespace).SetBodyText(ReadField(request.text));
  return presence;
}

XmlElement MakeProbeAnswer(std::string_view peer, const QueryProbeAnswer& answer) {
  XmlElement presence(xmpp::QN_PRESENCE);
  presence.SetAttr(xmpp::QN_TO, peer);
  presence.AddChild(QN_PROBE_TEXT, xmpp::kDeclareNamespace).SetBodyText(ReadField(answer.text));
  XmlElement& items = presence.AddChild(QN_PROBE_ITEMS, xmpp::kDeclareNamespace);
  for (const QueryProbeItem* item = answer.items; item; item = item->next) {
    items.AddChild(QN_PROBE_ITEM)
        .SetAttr(xmpp::QN_JID, ReadField(item->jid))
        .SetAttr(xmpp::QN_TYPE, ReadField(item->type));
  }
  return presence;
}

bool HasProbeData(const XmlElement& presence) {
  return presence.FirstNamed(QN_PROBE_TEXT) || presence.FirstNamed(QN_PROBE_ITEMS);
}

std::optional<QueryReport> ReadProbeStanza(const XmlElement& presence) {
  const XmlElement* const items = presence.FirstNamed(QN_PROBE_ITEMS);
  const bool is_probe =
      presence.Attr(xmpp::QN_TYPE) == kProbeType && presence.FirstNamed(QN_PROBE_TEXT);
  if (!items && !is_probe) return std::nullopt;

  QueryReport report{.kind = items ? JQueryKind::kProbeAnswer : JQueryKind::kProbe,
                     .sender = presence.Attr(xmpp::QN_FROM),
                     .record = std::make_unique<OwnedQueryRecord>()};
  OwnedQueryRecord& record = *report.record;
  record.type = items ? QueryRecord::kProbeAnswer : QueryRecord::kProbeRequest;
  // The sink sees only the answer's section, also for a probe.
  record.probeAnswer.textLength =
      static_cast<int32_t>(WriteField(record.probeAnswer.text, presence.TextNamed(QN_PROBE_TEXT)));
  if (items) ParseProbeItems(*items, record);
  return report;
}

}  // namespace services
