#include "services/query/query_channel.h"

#include <new>

#include "base/text/fixed_text.h"
#include "services/query/command_stanzas.h"
#include "services/query/listing_stanzas.h"
#include "services/query/probe_stanzas.h"
#include "services/query/query_hub.h"
#include "services/results.h"
#include "xmpp/constants.h"

namespace services {
namespace {

using base::TextOrEmpty;
using base::WriteField;

constexpr size_t kShortestPeerJid = 3;

}  // namespace

QueryChannel::QueryChannel(IQueryInfoSink* sink) : sink_(sink), hub_(QueryInfoHub::Instance()) {
  hub_.Register(this);
}

QueryChannel::~QueryChannel() { hub_.Unregister(this); }

int QueryChannel::Probe(const char* peer, const char* text) {
  QueryRecord record{.type = QueryRecord::kProbeRequest};
  WriteField(record.probeRequest.text, TextOrEmpty(text));
  return SendRecord(record, TextOrEmpty(peer));
}

int QueryChannel::QueryFiles(const char* path, const char* peer, char* id, int id_size,
                             const char* text) {
  if (TextOrEmpty(path).size() > kMaxListedPathSize) return kRefused;
  QueryPathNode folder{};
  WriteField(folder.path, TextOrEmpty(path));

  QueryRecord record{.type = QueryRecord::kListingRequest};
  QueryListingRequest& request = record.listingRequest;
  request.paths = &folder;
  WriteField(request.text, TextOrEmpty(text));
  WriteField(request.id, hub_.NewListingId(std::string(TextOrEmpty(peer))));
  // Before the request goes out, since the sink may get the answer before this call returns.
  if (id && id_size > 0) WriteField({id, static_cast<size_t>(id_size)}, request.id);
  return SendRecord(record, TextOrEmpty(peer));
}

int QueryChannel::AnswerFiles(const char* peer, const QueryListingRequest* request) {
  if (TextOrEmpty(peer).size() < kShortestPeerJid || !request) return kRefused;
  return SendRecord({.type = QueryRecord::kListingAnswer, .listingRequest = *request}, peer);
}

int QueryChannel::SendPipeMessage(const char* type, const char* peer, const char* id,
                                  const char* body) {
  return Send(MakePipeMessage(TextOrEmpty(type), TextOrEmpty(peer), hub_.GetOwnJid(),
                              TextOrEmpty(id), TextOrEmpty(body)));
}

int QueryChannel::SetRosterItem(const char* jid, const char* group, const char* name) {
  return Send(MakeRosterItem(TextOrEmpty(jid), TextOrEmpty(group), TextOrEmpty(name)));
}

int QueryChannel::ReportEvent(const char* peer, const char* type, const char* text) {
  return Send(MakeEventReport(TextOrEmpty(peer), TextOrEmpty(type), TextOrEmpty(text)));
}

int QueryChannel::SendLimit(int kind, const char* iq_type, const std::vector<std::string>& texts,
                            char* id) {
  return SendAndReturnId(MakeLimitRequest(kind, TextOrEmpty(iq_type), texts), id);
}

int QueryChannel::SendSysInfo(int kind, int /*unused*/, const char* a, const char* b, const char* c,
                              const char* d, char* id) {
  return SendAndReturnId(MakeSysInfo(kind, {a, b, c, d}), id);
}

int QueryChannel::PostSysInfo(int kind, int unused, const char* a, const char* b, const char* c,
                              const char* d) {
  return SendSysInfo(kind, unused, a, b, c, d, nullptr);
}

int QueryChannel::SendRecord(const QueryRecord& record, std::string_view peer) {
  switch (record.type) {
    case QueryRecord::kProbeAnswer:
      return Send(MakeProbeAnswer(peer, record.probeAnswer));
    case QueryRecord::kProbeRequest:
      return Send(MakeProbe(peer, record.probeRequest));
    case QueryRecord::kListingRequest:
      return Send(MakeListingRequest(peer, record.listingRequest));
    case QueryRecord::kListingAnswer: {
      int result = kDone;
      for (const auto& page : BuildListingPages(peer, record.listingRequest)) result |= Send(page);
      return result;
    }
    default:
      return kRefused;
  }
}

bool QueryChannel::HandleIncoming(QueryReport& report) {
  sink_->OnQueryInfo(report.id ? report.id->c_str() : nullptr,
                     report.sender ? report.sender->c_str() : nullptr, report.kind, report.data());
  return report.TakesStanza();
}

int QueryChannel::Send(const xmpp::XmlElement& stanza) {
  return hub_.Send(stanza) ? kDone : kRefused;
}

int QueryChannel::SendAndReturnId(const std::optional<xmpp::XmlElement>& stanza, char* id) {
  if (!stanza) return kRefused;
  if (id) WriteField({id, kQueryIdSize}, stanza->Attr(xmpp::QN_ID));
  return Send(*stanza);
}

}  // namespace services

IQueryInfo* CreateQueryInfo(IQueryInfoSink* sink) {
  return sink ? new (std::nothrow) services::QueryChannel(sink) : nullptr;
}

void DestroyQueryInfo(IQueryInfo* channel) { delete channel; }
