// The stanzas with which one peer asks for a listing of another's folders, and gets it in pages.

#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "services/query/folder_listing.h"
#include "services/query/query_report.h"

namespace services {

inline constexpr size_t kMaxListedPathSize = sizeof(QueryDirEntry::path) - 1;

// Attributes that are set aside in this vocabulary. Nothing writes or reads them.
inline constexpr xmpp::QName QN_FILES_ARCS{"", "arcs"};
inline constexpr xmpp::QName QN_FILES_COMMAND{"", "command"};

xmpp::XmlElement MakeListingRequest(std::string_view peer, const QueryListingRequest& request);
std::vector<xmpp::XmlElement> BuildListingPages(std::string_view peer,
                                                const QueryListingRequest& request);

// An error counts only when it is `pending`.
std::optional<QueryReport> ReadListingStanza(const xmpp::XmlElement& iq, bool pending);

}  // namespace services
