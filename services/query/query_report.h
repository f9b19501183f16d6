// What one incoming stanza has to tell a query sink, with the storage behind its pointers.

#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "vorkatel/query.h"
#include "xmpp/jid.h"
#include "xmpp/xml_element.h"

namespace services {

// A record together with the nodes of its lists.
struct OwnedQueryRecord : QueryRecord {
  std::deque<QueryDirEntry> dirs;
  std::deque<QueryFileEntry> files;
  std::deque<QueryProbeItem> items;
  QueryPathNode path;
};

struct QueryReport {
  // The sink's data pointer.
  void* data();
  // The stanza is then for nobody else.
  bool TakesStanza() const { return kind != JQueryKind::kLimitOther; }
  bool EndsListingRequest() const {
    return kind == JQueryKind::kListingPage || kind == JQueryKind::kListingFailed;
  }

  int kind = 0;
  // The sink gets null for what is missing.
  std::optional<std::string> id;
  std::optional<std::string> sender;
  std::optional<std::string> text;
  std::unique_ptr<OwnedQueryRecord> record;
};

// `pending`: the stanza has the id of a listing request of ours, and comes from its addressee.
std::optional<QueryReport> ReadQueryReport(const xmpp::XmlElement& stanza, const xmpp::Jid& own_jid,
                                           bool pending);

}  // namespace services
