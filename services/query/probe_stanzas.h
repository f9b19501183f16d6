// The presence stanzas that ask who is there, and answer with a list of items.

#pragma once

#include <optional>
#include <string_view>

#include "services/query/query_report.h"

namespace services {

xmpp::XmlElement MakeProbe(std::string_view peer, const QueryProbeRequest& request);
xmpp::XmlElement MakeProbeAnswer(std::string_view peer, const QueryProbeAnswer& answer);

bool HasProbeData(const xmpp::XmlElement& presence);
std::optional<QueryReport> ReadProbeStanza(const xmpp::XmlElement& presence);

}  // namespace services
