// The one implementation of XmppEngine.

#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "xmpp/sasl_handler.h"
#include "xmpp/stanza_dispatcher.h"
#include "xmpp/xml_printer.h"
#include "xmpp/xmpp_engine.h"
#include "xmpp/xmpp_stanza_parser.h"

namespace xmpp {

class XmppLoginTask;

class XmppEngineImpl final : public XmppEngine, private XmppStanzaParseHandler {
 public:
  XmppEngineImpl();
  ~XmppEngineImpl() override;

  XmppResult SetOutputHandler(XmppOutputHandler* handler) override;
  XmppResult SetSessionHandler(XmppSessionHandler* handler) override;
  XmppResult SetSaslHandler(std::unique_ptr<SaslHandler> handler) override;
  XmppResult SetUser(const Jid& jid) override;
  XmppResult SetUseTls(bool use_tls) override;
  XmppResult SetTlsServer(std::string_view host_name, std::string_view domain) override;
  XmppResult SetRequestedResource(std::string_view resource) override;
  void SetLanguage(std::string_view language) override { language_ = language; }
  const Jid& GetUser() const override { return user_; }
  bool GetUseTls() const override { return tls_wanted_; }
  const std::string& GetRequestedResource() const override { return requested_resource_; }

  XmppResult Connect() override;
  XmppResult HandleInput(std::string_view bytes) override;
  XmppResult ConnectionClosed(int socket_error) override;
  XmppResult Disconnect() override;

  State GetState() const override { return state_; }
  bool IsEncrypted() const override { return encrypted_; }
  Error GetError(int* subcode) const override;
  const XmlElement* GetStreamError() const override { return stream_error_.get(); }
  const Jid& FullJid() const override { return bound_jid_; }

  XmppResult AddStanzaHandler(XmppStanzaHandler* handler, HandlerLevel level) override;
  XmppResult RemoveStanzaHandler(XmppStanzaHandler* handler) override;
  XmppResult SendStanza(const XmlElement& stanza) override;
  XmppResult SendRaw(std::string_view text) override;
  XmppResult SendStanzaError(const XmlElement& offender, StanzaError code,
                             std::string_view text) override;
  SharedStanza ShareStanza(const XmlElement& stanza) override;
  XmppResult SendIq(const XmlElement& iq, IqResponseHandler* handler,
                    const IqResponseEntry** cookie) override;
  XmppResult RemoveIqHandler(const IqResponseEntry* cookie, IqResponseHandler** handler) override;
  std::string NextId() override { return std::to_string(next_id_++); }

 private:
  friend class XmppLoginTask;
  class Guard;
  struct Offer;

  void StartStream(const XmlElement& header) override;
  void Stanza(std::unique_ptr<XmlElement> stanza) override;
  void EndStream() override;
  void XmlError() override;

  template <typename Field, typename Value>
  XmppResult Configure(Field& field, Value&& value);
  bool IgnoresInput() const { return error_ != Error::kNone || reset_pending_; }
  void AdvanceLogin(const XmlElement& element, bool is_header);
  bool DeliverIqResponse(const XmlElement& stanza);
  void Flush(bool closing);

  // For the log-in.
  void RestartStream();
  void Write(const XmlElement& element) { printer_.Print(element); }
  void StartTls();
  void Open(const Jid& bound_jid);
  void RaiseError(Error error, int subcode = 0);

  XmppOutputHandler* output_handler_ = nullptr;
  XmppSessionHandler* session_handler_ = nullptr;
  std::unique_ptr<SaslHandler> sasl_handler_;
  Jid user_;
  std::string requested_resource_;
  std::string language_;
  bool tls_wanted_ = true;
  std::string tls_host_name_;
  std::string tls_domain_;

  State state_ = State::kStart;
  Error error_ = Error::kNone;
  int subcode_ = 0;
  std::unique_ptr<XmlElement> stream_error_;
  bool encrypted_ = false;
  Jid bound_jid_;
  uint64_t next_id_ = 0;

  int entry_depth_ = 0;
  // The parser cannot be reset from its own callback, so that waits for the outermost call's end.
  bool reset_pending_ = false;
  XmppStanzaParser parser_{this};
  std::unique_ptr<XmppLoginTask> login_;  // Null once the log-in has ended.
  StanzaDispatcher dispatcher_;
  Offer* offer_ = nullptr;  // While handlers are asked.
  std::list<IqResponseEntry> pending_iqs_;
  std::string output_;
  XmlPrinter printer_;
};

}  // namespace xmpp
