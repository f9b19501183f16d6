#include "services/query/command_stanzas.h"

#include <atomic>
#include <cstdint>

#include "base/text/fixed_text.h"
#include "xmpp/constants.h"
#include "xmpp/sender.h"

namespace services {
namespace {

using base::TextOrEmpty;
using xmpp::kDeclareNamespace;
using xmpp::QN_FROM;
using xmpp::QN_ID;
using xmpp::QN_TO;
using xmpp::QN_TYPE;
using xmpp::QName;
using xmpp::XmlElement;

constexpr QName QN_PIPE_QUERY{"wq:pipeproxy:msg", "query"};
constexpr QName QN_PIPE_MSG{"wq:pipeproxy:msg", "msg"};
constexpr QName QN_ACL{"wq:acl", "wq"};
constexpr QName QN_EVENT{NS_EVENT, "wqs"};
constexpr QName QN_UPDATE{"wq:upd", "wq"};
constexpr QName QN_SETTING{"wq:setting", "wq"};
constexpr QName QN_SHORTCUTS{"wq:shortcuts", "wqs"};
constexpr QName QN_SYSINFO_QUERY{"wq:sysinfo", "query"};
constexpr QName QN_SYSINFO_REQUEST{"wq:sysinfo", "request"};
constexpr QName QN_SYSINFO_RESPONSE{"wq:sysinfo", "response"};
constexpr QName QN_SYSINFO_DATA{"wq:sysinfo", "data"};
constexpr QName QN_SYSINFO_ERROR{"wq:sysinfo", "error"};
constexpr QName QN_LIMIT_QUERY{"wq:limit", "query"};
constexpr QName QN_LIMIT_REQUEST{"wq:limit", "request"};
constexpr QName QN_LIMIT_RESPONSE{"wq:limit", "response"};
constexpr QName QN_WEB_QUERY{"wq:web", "query"};
constexpr QName QN_WEB_NOTIFY{"wq:web", "notify"};
constexpr QName QN_PEER{"", "peer"};
constexpr QName QN_MAC{"", "mac"};
constexpr QName QN_MODE{"", "mode"};
constexpr QName QN_ACT{"", "act"};
constexpr QName QN_CORP{"", "corp"};
constexpr QName QN_PARAM{"", "param"};
constexpr QName QN_AUTHORIZE{"", "authorize"};
constexpr QName QN_REASON{"", "reason"};

std::string NextId() {
  static constinit std::atomic<int32_t> counter = 0;
  return "wq_iq_" + std::to_string(++counter);
}

XmlElement MakeServerIq(std::string_view type) {
  XmlElement iq(xmpp::QN_IQ);
  iq.SetAttr(QN_ID, NextId()).SetAttr(QN_TYPE, type);
  return iq;
}

XmlElement MakePeerIq(std::string_view id, std::string_view peer, std::string_view type) {
  XmlElement iq(xmpp::QN_IQ);
  iq.SetAttr(QN_ID, id).SetAttr(QN_TO, peer).SetAttr(QN_TYPE, type);
  return iq;
}

XmlElement MakeWebNotify(std::string_view peer, std::string_view text, std::string_view type) {
  XmlElement iq = MakeServerIq(xmpp::STR_SET);
  iq.SetAttr(QN_TO, peer);
  XmlElement& notify = iq.AddChild(QN_WEB_QUERY, kDeclareNamespace).AddChild(QN_WEB_NOTIFY);
  notify.SetAttr(QN_TYPE, type).SetBodyText(text);
  return iq;
}

XmlElement MakeShortcutsRequest() {
  XmlElement iq = MakeServerIq(xmpp::STR_GET);
  iq.AddChild(QN_SHORTCUTS, kDeclareNamespace);
  return iq;
}

XmlElement MakeSysInfoRequest(std::string_view peer, std::string_view type, const char* authorize,
                              const char* param) {
  XmlElement iq = MakePeerIq(NextId(), peer, xmpp::STR_GET);
  XmlElement& request =
      iq.AddChild(QN_SYSINFO_QUERY, kDeclareNamespace).AddChild(QN_SYSINFO_REQUEST);
  request.SetAttr(QN_TYPE, type);
  if (param) request.SetAttr(QN_PARAM, param);
  if (authorize) request.SetAttr(QN_AUTHORIZE, authorize);
  return iq;
}

XmlElement MakeSysInfoAnswer(bool success, std::string_view id, std::string_view peer,
                             std::string_view type, std::string_view text) {
  XmlElement iq = MakePeerIq(id, peer, success ? xmpp::STR_RESULT : xmpp::STR_ERROR);
  XmlElement& response =
      iq.AddChild(QN_SYSINFO_QUERY, kDeclareNamespace).AddChild(QN_SYSINFO_RESPONSE);
  response.SetAttr(QN_TYPE, type);
  if (success) {
    response.AddChild(QN_SYSINFO_DATA).SetAttr(QN_TYPE, type).SetBodyText(text);
  } else {
    response.AddChild(QN_SYSINFO_ERROR).SetAttr(QN_TYPE, type).SetAttr(QN_REASON, text);
  }
  return iq;
}

// The child of that name, in an IQ of that type.
const XmlElement* Find(const XmlElement& iq, std::string_view type, const XmlElement* parent,
                       const QName& name) {
  return parent && iq.Attr(QN_TYPE) == type ? parent->FirstNamed(name) : nullptr;
}

QueryReport ReportFromPeer(int kind, const XmlElement& iq, std::string text) {
  return {kind, iq.Attr(QN_ID), iq.Attr(QN_FROM), std::move(text)};
}

std::optional<QueryReport> ReadPipeMessage(const XmlElement& iq) {
  const XmlElement* const message =
      Find(iq, xmpp::STR_SET, iq.FirstNamed(QN_PIPE_QUERY), QN_PIPE_MSG);
  if (!message || iq.Attr(QN_ID).empty()) return std::nullopt;
  return ReportFromPeer(JQueryKind::kPipeMessage, iq, message->BodyText());
}

std::optional<QueryReport> ReadServerAnswer(const XmlElement& iq, const QName& name, int kind) {
  const XmlElement* const answer = Find(iq, xmpp::STR_RESULT, &iq, name);
  if (!answer) return std::nullopt;
  return QueryReport{kind, kind == JQueryKind::kShortcuts ? "" : iq.Attr(QN_TO), "", answer->Str()};
}

std::optional<QueryReport> ReadAccessControl(const XmlElement& iq) {
  return ReadServerAnswer(iq, QN_ACL, JQueryKind::kAccessControl);
}

std::optional<QueryReport> ReadUpdate(const XmlElement& iq) {
  return ReadServerAnswer(iq, QN_UPDATE, JQueryKind::kUpdate);
}

std::optional<QueryReport> ReadShortcuts(const XmlElement& iq) {
  return ReadServerAnswer(iq, QN_SHORTCUTS, JQueryKind::kShortcuts);
}

// A query about a peer's system holds a request or else a response, and the IQ's type tells the
// four forms apart:
//
//   IQ type   query holds   the host hears          as
//   "get"     a request     the request             kSysInfoRequest
//   "error"   a request     the IQ's error          kSysInfoRequestError: our request came back
//   "result"  a response    the response's data     kSysInfoData
//   "error"   a response    the response's error    kSysInfoError
//
// A request outweighs a response beside it. Anything else is left to the other readers.
std::optional<QueryReport> ReadSysInfo(const XmlElement& iq) {
  const XmlElement* const query = iq.FirstNamed(QN_SYSINFO_QUERY);
  if (!query) return std::nullopt;
  const XmlElement* const request = query->FirstNamed(QN_SYSINFO_REQUEST);
  const XmlElement* const response = request ? nullptr : query->FirstNamed(QN_SYSINFO_RESPONSE);
  const std::string& type = iq.Attr(QN_TYPE);
  const auto report = [&](int kind, const XmlElement* heard) -> std::optional<QueryReport> {
    if (!heard) return std::nullopt;
    return ReportFromPeer(kind, iq, heard->Str());
  };

  if (request && type == xmpp::STR_GET) return report(JQueryKind::kSysInfoRequest, request);
  if (request && type == xmpp::STR_ERROR) {
    return report(JQueryKind::kSysInfoRequestError, iq.FirstNamed(xmpp::QN_ERROR));
  }
  if (response && type == xmpp::STR_RESULT) {
    return report(JQueryKind::kSysInfoData, response->FirstNamed(QN_SYSINFO_DATA));
  }
  if (response && type == xmpp::STR_ERROR) {
    return report(JQueryKind::kSysInfoError, response->FirstNamed(QN_SYSINFO_ERROR));
  }
  return std::nullopt;
}

std::optional<QueryReport> ReadLimit(const XmlElement& iq) {
  const XmlElement* const query = iq.FirstNamed(QN_LIMIT_QUERY);
  if (!query) return std::nullopt;
  const XmlElement* const response = Find(iq, xmpp::STR_RESULT, query, QN_LIMIT_RESPONSE);
  if (!response) return QueryReport{.kind = JQueryKind::kLimitOther, .id = iq.Attr(QN_ID)};
  return QueryReport{
      .kind = JQueryKind::kLimitAnswer, .id = iq.Attr(QN_ID), .text = response->Str()};
}

// The host cannot check a sender that it is not shown, so that is done for it.
enum class Sender { kShown, kHidden };

constexpr struct {
  std::optional<QueryReport> (*read)(const XmlElement& iq);
  Sender sender;
} kReaders[] = {
    {ReadPipeMessage, Sender::kShown}, {ReadAccessControl, Sender::kHidden},
    {ReadUpdate, Sender::kHidden},     {ReadShortcuts, Sender::kHidden},
    {ReadSysInfo, Sender::kShown},     {ReadLimit, Sender::kHidden},
};

}  // namespace

XmlElement MakePipeMessage(std::string_view type, std::string_view peer, std::string_view own_jid,
                           std::string_view id, std::string_view body) {
  XmlElement iq(xmpp::QN_IQ);
  iq.SetAttr(QN_TO, peer).SetAttr(QN_FROM, own_jid).SetAttr(QN_TYPE, xmpp::STR_SET);
  iq.SetAttr(QN_ID, id);
  XmlElement& message = iq.AddChild(QN_PIPE_QUERY, kDeclareNamespace).AddChild(QN_PIPE_MSG);
  message.SetAttr(QN_TYPE, type).SetBodyText(body);
  return iq;
}

XmlElement MakeRosterItem(std::string_view jid, std::string_view group, std::string_view name) {
  XmlElement iq = MakeServerIq(xmpp::STR_SET);
  XmlElement& item =
      iq.AddChild(xmpp::QN_ROSTER_QUERY, kDeclareNamespace).AddChild(xmpp::QN_ROSTER_ITEM);
  item.SetAttr(xmpp::QN_JID, jid).SetAttr(xmpp::QN_NAME, name);
  if (!group.empty()) item.AddTextChild(xmpp::QN_ROSTER_GROUP, group);
  return iq;
}

XmlElement MakeEventReport(std::string_view peer, std::string_view type, std::string_view text) {
  XmlElement iq = MakeServerIq(xmpp::STR_SET);
  XmlElement& event = iq.AddChild(QN_EVENT, kDeclareNamespace);
  event.SetAttr(QN_TYPE, type).SetAttr(QN_PEER, peer).SetBodyText(text);
  return iq;
}

std::optional<XmlElement> MakeLimitRequest(int kind, std::string_view iq_type,
                                           std::vector<std::string> texts) {
  enum Text { kPeer, kMode, kMac, kType, kVersion, kAction, kCorporation, kCount };
  texts.resize(kCount);
  if (kind != JQueryCommand::kLimit || texts[kPeer].empty()) return std::nullopt;

  XmlElement iq = MakeServerIq(iq_type);
  XmlElement& request = iq.AddChild(QN_LIMIT_QUERY, kDeclareNamespace).AddChild(QN_LIMIT_REQUEST);
  request.SetAttr(QN_MODE, texts[kMode])
      .SetAttr(QN_MAC, texts[kMac])
      .SetAttr(QN_PEER, texts[kPeer])
      .SetAttr(QN_TYPE, texts[kType])
      .SetAttr(xmpp::QN_VER, texts[kVersion])
      .SetAttr(QN_ACT, texts[kAction]);
  if (!texts[kCorporation].empty()) request.SetAttr(QN_CORP, texts[kCorporation]);
  return iq;
}

// The texts a to d of SendSysInfo mean, by kind, what query.h tells the host:
//
//   kind              a              b      c                       d
//   kWebNotify        peer           text   type                    -
//   kShortcuts        -              -      -                       -
//   kSysInfoRequest   peer           type   authorization, or null  parameter, or null
//   kSysInfoData      request's id   peer   type                    data
//   kSysInfoError     request's id   peer   type                    reason
//
// Nothing is sent without a peer, nor an answer without the request's id.
std::optional<XmlElement> MakeSysInfo(int kind, const SysInfoTexts& texts) {
  switch (kind) {
    case JQueryCommand::kShortcuts:
      return MakeShortcutsRequest();
    case JQueryCommand::kWebNotify: {
      const std::string_view peer = TextOrEmpty(texts.a);
      const std::string_view text = TextOrEmpty(texts.b);
      const std::string_view type = TextOrEmpty(texts.c);
      if (peer.empty()) return std::nullopt;
      return MakeWebNotify(peer, text, type);
    }
    case JQueryCommand::kSysInfoRequest: {
      const std::string_view peer = TextOrEmpty(texts.a);
      const std::string_view type = TextOrEmpty(texts.b);
      const char* const authorization = texts.c;
      const char* const parameter = texts.d;
      if (peer.empty()) return std::nullopt;
      return MakeSysInfoRequest(peer, type, authorization, parameter);
    }
    case JQueryCommand::kSysInfoData:
    case JQueryCommand::kSysInfoError: {
      const std::string_view id = TextOrEmpty(texts.a);
      const std::string_view peer = TextOrEmpty(texts.b);
      const std::string_view type = TextOrEmpty(texts.c);
      const std::string_view data_or_reason = TextOrEmpty(texts.d);
      if (id.empty() || peer.empty()) return std::nullopt;
      return MakeSysInfoAnswer(kind == JQueryCommand::kSysInfoData, id, peer, type, data_or_reason);
    }
    default:
      return std::nullopt;
  }
}

std::optional<QueryReport> ReadCommandStanza(const XmlElement& stanza, const xmpp::Jid& own_jid) {
  if (stanza.Name() != xmpp::QN_IQ) return std::nullopt;
  const bool trusted = xmpp::IsFromOwnServices(stanza, own_jid);
  for (const auto& reader : kReaders) {
    if (reader.sender == Sender::kHidden && !trusted) continue;
    if (std::optional<QueryReport> report = reader.read(stanza)) return report;
  }
  return std::nullopt;
}

std::optional<QueryReport> ReadSettingAnswer(const XmlElement& iq) {
  return ReadServerAnswer(iq, QN_SETTING, kSettingAnswerKind);
}

}  // namespace services
