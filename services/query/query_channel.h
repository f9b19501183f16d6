// One of the host's query channels: it turns calls into stanzas for the hub, and the hub's reports
// into calls to its sink. The host owns it. It has no state that changes, so any thread may call.

#pragma once

#include <optional>
#include <string_view>

#include "services/query/query_report.h"
#include "vorkatel/query.h"

namespace services {

class QueryInfoHub;

class QueryChannel final : public IQueryInfo {
 public:
  explicit QueryChannel(IQueryInfoSink* sink);
  ~QueryChannel() override;

  int Probe(const char* peer, const char* text) override;
  int QueryFiles(const char* path, const char* peer, char* id, int id_size,
                 const char* text) override;
  int AnswerFiles(const char* peer, const QueryListingRequest* request) override;
  int SendPipeMessage(const char* type, const char* peer, const char* id,
                      const char* body) override;
  int SetRosterItem(const char* jid, const char* group, const char* name) override;
  int ReportEvent(const char* peer, const char* type, const char* text) override;
  int SendLimit(int kind, const char* iq_type, const std::vector<std::string>& texts,
                char* id) override;
  int SendSysInfo(int kind, int unused, const char* a, const char* b, const char* c, const char* d,
                  char* id) override;
  int PostSysInfo(int kind, int unused, const char* a, const char* b, const char* c,
                  const char* d) override;

  // Sends the stanzas of the record's type. An answer to a listing takes the request's section.
  int SendRecord(const QueryRecord& record, std::string_view peer);

  // Whether the stanza is taken. The sink may destroy the channel.
  bool HandleIncoming(QueryReport& report);

 private:
  int Send(const xmpp::XmlElement& stanza);
  int SendAndReturnId(const std::optional<xmpp::XmlElement>& stanza, char* id);

  IQueryInfoSink* const sink_;
  QueryInfoHub& hub_;
};

}  // namespace services
