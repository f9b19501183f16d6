// The small IQ exchanges in the system's own namespaces. The library only builds and recognises
// them; what they mean is between the host and whoever answers.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/query/query_report.h"

namespace services {

// Reported by ReadSettingAnswer alone, which no channel consults.
inline constexpr int kSettingAnswerKind = 22;

inline constexpr char NS_EVENT[] = "wq:event";
// Elements that are set aside in that namespace. Nothing writes or reads them.
inline constexpr xmpp::QName QN_EVENT_QUERY{NS_EVENT, "query"};
inline constexpr xmpp::QName QN_EVENT_TYPE{NS_EVENT, "type"};
inline constexpr xmpp::QName QN_EVENT_PEER{NS_EVENT, "peer"};

// The texts of IIQueryInfo::SendSysInfo. Any may be null.
struct SysInfoTexts {
  const char* a;
  const char* b;
  const char* c;
  const char* d;
};

// A builder that takes no id draws the next one of the process.
xmpp::XmlElement MakePipeMessage(std::string_view type, std::string_view peer,
                                 std::string_view own_jid, std::string_view id,
                                 std::string_view body);
xmpp::XmlElement MakeRosterItem(std::string_view jid, std::string_view group,
                                std::string_view name);
xmpp::XmlElement MakeEventReport(std::string_view peer, std::string_view type,
                                 std::string_view text);
// These two give nothing for a wrong kind, or when a required text is empty.
std::optional<xmpp::XmlElement> MakeLimitRequest(int kind, std::string_view iq_type,
                                                 std::vector<std::string> texts);
std::optional<xmpp::XmlElement> MakeSysInfo(int kind, const SysInfoTexts& texts);

std::optional<QueryReport> ReadCommandStanza(const xmpp::XmlElement& stanza,
                                             const xmpp::Jid& own_jid);
std::optional<QueryReport> ReadSettingAnswer(const xmpp::XmlElement& iq);

}  // namespace services
