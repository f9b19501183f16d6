#include "xmpp/xmpp_engine_impl.h"

#include <algorithm>
#include <utility>

#include "base/io/log.h"
#include "xmpp/constants.h"
#include "xmpp/xmpp_login_task.h"

namespace xmpp {
namespace {

bool IsIqOfType(const XmlElement& stanza, std::string_view one, std::string_view other) {
  if (stanza.Name() != QN_IQ) return false;
  const std::string& type = stanza.Attr(QN_TYPE);
  return type == one || type == other;
}

}  // namespace

// The stanza that handlers are being offered. It stays whole until they have all been asked,
// whichever of them share it and let it go again.
struct XmppEngineImpl::Offer {
  std::unique_ptr<XmlElement> owned;
  SharedStanza shared;
};

// Brackets every operation that may write or change the state.
class XmppEngineImpl::Guard {
 public:
  explicit Guard(XmppEngineImpl* engine) : engine_(*engine), state_at_entry_(engine->state_) {
    ++engine_.entry_depth_;
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  ~Guard() {
    const bool closing = engine_.state_ == State::kClosed && state_at_entry_ != State::kClosed;
    // The depth falls only afterwards, so that what the output handler does counts as nested.
    if (closing || engine_.entry_depth_ == 1) engine_.Flush(closing);
    if (--engine_.entry_depth_ > 0) return;

    if (std::exchange(engine_.reset_pending_, false)) engine_.parser_.Reset();
    if (engine_.session_handler_ && engine_.state_ != state_at_entry_) {
      engine_.session_handler_->OnStateChange(engine_.state_);
    }
  }

 private:
  XmppEngineImpl& engine_;
  const State state_at_entry_;
};

std::unique_ptr<XmppEngine> XmppEngine::Create() { return std::make_unique<XmppEngineImpl>(); }

XmppEngineImpl::XmppEngineImpl()
    : login_(std::make_unique<XmppLoginTask>(this)), printer_(output_, STREAM_NAMESPACE_DECLS) {}

XmppEngineImpl::~XmppEngineImpl() = default;

template <typename Field, typename Value>
XmppResult XmppEngineImpl::Configure(Field& field, Value&& value) {
  if (state_ != State::kStart) return XmppResult::kBadState;
  field = std::forward<Value>(value);
  return XmppResult::kOk;
}

XmppResult XmppEngineImpl::SetOutputHandler(XmppOutputHandler* handler) {
  return Configure(output_handler_, handler);
}

XmppResult XmppEngineImpl::SetSessionHandler(XmppSessionHandler* handler) {
  return Configure(session_handler_, handler);
}

XmppResult XmppEngineImpl::SetSaslHandler(std::unique_ptr<SaslHandler> handler) {
  return Configure(sasl_handler_, std::move(handler));
}

XmppResult XmppEngineImpl::SetUser(const Jid& jid) { return Configure(user_, jid); }

XmppResult XmppEngineImpl::SetUseTls(bool use_tls) { return Configure(tls_wanted_, use_tls); }

XmppResult XmppEngineImpl::SetTlsServer(std::string_view host_name, std::string_view domain) {
  Configure(tls_host_name_, host_name);
  return Configure(tls_domain_, domain);
}

XmppResult XmppEngineImpl::SetRequestedResource(std::string_view resource) {
  return Configure(requested_resource_, resource);
}

XmppResult XmppEngineImpl::Connect() {
  if (state_ != State::kStart) return XmppResult::kBadState;
  const Guard guard(this);
  state_ = State::kOpening;
  login_->Start();
  return XmppResult::kOk;
}

XmppResult XmppEngineImpl::HandleInput(std::string_view bytes) {
  if (state_ != State::kOpening && state_ != State::kOpen) return XmppResult::kBadState;
  const Guard guard(this);
  parser_.Parse(bytes);
  return XmppResult::kOk;
}

XmppResult XmppEngineImpl::ConnectionClosed(int socket_error) {
  if (state_ == State::kClosed) return XmppResult::kOk;
  const Guard guard(this);
  RaiseError(socket_error != 0 ? Error::kSocket : Error::kConnectionClosed, socket_error);
  return XmppResult::kOk;
}

XmppResult XmppEngineImpl::Disconnect() {
  if (state_ == State::kClosed) return XmppResult::kOk;
  const Guard guard(this);
  if (state_ == State::kOpen) output_ += "</stream:stream>";
  state_ = State::kClosed;
  return XmppResult::kOk;
}

XmppEngine::Error XmppEngineImpl::GetError(int* subcode) const {
  if (subcode) *subcode = subcode_;
  return error_;
}

XmppResult XmppEngineImpl::AddStanzaHandler(XmppStanzaHandler* handler, HandlerLevel level) {
  if (state_ == State::kClosed) return XmppResult::kBadState;
  dispatcher_.Add(handler, level);
  return XmppResult::kOk;
}

XmppResult XmppEngineImpl::RemoveStanzaHandler(XmppStanzaHandler* handler) {
  return dispatcher_.Remove(handler) ? XmppResult::kOk : XmppResult::kBadArgument;
}

XmppResult XmppEngineImpl::SendStanza(const XmlElement& stanza) {
  if (state_ == State::kClosed) return XmppResult::kBadState;
  const Guard guard(this);
  if (login_) {
    login_->QueueStanza(stanza);
  } else {
    Write(stanza);
  }
  return XmppResult::kOk;
}

XmppResult XmppEngineImpl::SendRaw(std::string_view text) {
  if (state_ == State::kClosed || login_) return XmppResult::kBadState;
  const Guard guard(this);
  output_ += text;
  return XmppResult::kOk;
}

XmppResult XmppEngineImpl::SendStanzaError(const XmlElement& offender, StanzaError code,
                                           std::string_view text) {
  return SendStanza(MakeStanzaError(offender, code, text));
}

SharedStanza XmppEngineImpl::ShareStanza(const XmlElement& stanza) {
  if (!offer_ || &stanza != (offer_->owned ? offer_->owned.get() : offer_->shared.get())) {
    return SharedStanza();
  }
  if (!offer_->shared) offer_->shared = SharedStanza(std::move(offer_->owned));
  return offer_->shared;
}

XmppResult XmppEngineImpl::SendIq(const XmlElement& iq, IqResponseHandler* handler,
                                  const IqResponseEntry** cookie) {
  if (state_ == State::kClosed) return XmppResult::kBadState;
  if (!handler || !IsIqOfType(iq, STR_GET, STR_SET) || !iq.HasAttr(QN_ID)) {
    return XmppResult::kBadArgument;
  }
  pending_iqs_.push_back({iq.Attr(QN_ID), iq.Attr(QN_TO), handler});
  if (cookie) *cookie = &pending_iqs_.back();
  return SendStanza(iq);
}

XmppResult XmppEngineImpl::RemoveIqHandler(const IqResponseEntry* cookie,
                                           IqResponseHandler** handler) {
  const auto entry = std::find_if(pending_iqs_.begin(), pending_iqs_.end(),
                                  [cookie](const IqResponseEntry& iq) { return &iq == cookie; });
  if (entry == pending_iqs_.end()) return XmppResult::kBadArgument;
  if (handler) *handler = entry->handler;
  pending_iqs_.erase(entry);
  return XmppResult::kOk;
}

void XmppEngineImpl::StartStream(const XmlElement& header) {
  if (IgnoresInput()) return;
  if (!login_) return RaiseError(Error::kXml);
  AdvanceLogin(header, /*is_header=*/true);
}

void XmppEngineImpl::Stanza(std::unique_ptr<XmlElement> owned) {
  if (IgnoresInput()) return;
  const XmlElement& stanza = *owned;
  if (stanza.Name() == QN_STREAM_ERROR) {
    if (state_ != State::kClosed) stream_error_ = std::move(owned);
    return RaiseError(Error::kStream);
  }
  if (login_) return AdvanceLogin(stanza, /*is_header=*/false);
  const bool is_request = stanza.Name() == QN_IQ && !IsIqOfType(stanza, STR_RESULT, STR_ERROR);
  if (is_request && !CanBeAnswered(stanza)) {
    LOG_LIMITED(kWarning) << "Dropped a request whose attributes are too long to answer";
    return;
  }
  Offer offer{std::move(owned)};
  Offer* const outer = std::exchange(offer_, &offer);
  const bool taken = DeliverIqResponse(stanza) || dispatcher_.Dispatch(stanza);
  offer_ = outer;
  if (taken) return;

  // Whoever asks waits for an answer.
  if (is_request) SendStanzaError(stanza, StanzaError::kFeatureNotImplemented, "");
}

void XmppEngineImpl::EndStream() {
  if (!IgnoresInput()) RaiseError(Error::kDocumentClosed);
}

void XmppEngineImpl::XmlError() {
  if (!IgnoresInput()) RaiseError(Error::kXml);
}

void XmppEngineImpl::AdvanceLogin(const XmlElement& element, bool is_header) {
  login_->IncomingStanza(element, is_header);
  if (login_->IsDone()) login_.reset();
}

bool XmppEngineImpl::DeliverIqResponse(const XmlElement& stanza) {
  if (pending_iqs_.empty() || !IsIqOfType(stanza, STR_RESULT, STR_ERROR) ||
      !stanza.HasAttr(QN_ID)) {
    return false;
  }
  const auto entry = std::find_if(pending_iqs_.begin(), pending_iqs_.end(), [&](const auto& iq) {
    return iq.id == stanza.Attr(QN_ID) && iq.to == stanza.Attr(QN_FROM);
  });
  if (entry == pending_iqs_.end()) return false;

  // Spliced, so that the entry keeps its address while its handler runs.
  std::list<IqResponseEntry> answered;
  answered.splice(answered.end(), pending_iqs_, entry);
  answered.front().handler->IqResponse(&answered.front(), stanza);
  return true;
}

void XmppEngineImpl::Flush(bool closing) {
  while (output_handler_ && !output_.empty()) {
    output_handler_->WriteOutput(std::exchange(output_, {}));
  }
  if (closing && output_handler_) std::exchange(output_handler_, nullptr)->CloseConnection();
}

void XmppEngineImpl::RestartStream() {
  reset_pending_ = true;
  output_.append("<stream:stream to=\"")
      .append(EscapeXml(tls_host_name_.empty() ? user_.Domain() : tls_host_name_))
      .append("\" xml:lang=\"")
      .append(language_.empty() ? "*" : EscapeXml(language_))
      .append("\" version=\"")
      .append(STR_STREAM_VERSION)
      .append("\" xmlns:stream=\"")
      .append(NS_STREAM)
      .append("\" xmlns=\"")
      .append(NS_CLIENT)
      .append("\">\r\n");
}

void XmppEngineImpl::StartTls() {
  if (output_handler_) {
    output_handler_->StartTls(tls_domain_.empty() ? user_.Domain() : tls_domain_);
    encrypted_ = true;
  }
  tls_wanted_ = false;
}

void XmppEngineImpl::Open(const Jid& bound_jid) {
  if (state_ != State::kOpening) return;
  bound_jid_ = bound_jid;
  state_ = State::kOpen;
}

void XmppEngineImpl::RaiseError(Error error, int subcode) {
  if (state_ == State::kClosed) return;
  error_ = error;
  subcode_ = subcode;
  state_ = State::kClosed;
}

}  // namespace xmpp
