#include "session/tunnel_session.h"

#include "session/tunnel_session_client.h"

namespace p2p {

TunnelSession::TunnelSession(Session* session, TunnelSessionClient* client,
                             base::Thread* stream_thread)
    : client_(client),
      session_(session),
      channel_(PseudoTcpChannel::Create(stream_thread, session)) {
  session->StateChanged.Connect(this, &TunnelSession::OnSessionState);
  channel_->SignalChannelClosed.Connect(this, &TunnelSession::OnChannelClosed);
}

void TunnelSession::OnSessionState(Session* /*session*/, Session::State state) {
  switch (state) {
    case Session::STATE_RECEIVEDINITIATE:
      return OnInitiate();
    case Session::STATE_SENTACCEPT:
    case Session::STATE_RECEIVEDACCEPT:
      return OnAccept();
    case Session::STATE_SENTTERMINATE:
    case Session::STATE_RECEIVEDTERMINATE:
      return OnTerminate();
    default:
      return;
  }
}

void TunnelSession::OnInitiate() {
  const auto* offer = static_cast<const TunnelSessionDescription*>(session_->remote_description());
  client_->SignalIncomingTunnel(client_, xmpp::Jid(session_->remote_name()), offer->description,
                                session_);
}

void TunnelSession::OnAccept() { channel_->Connect(kChannelName); }

// Deletes this.
void TunnelSession::OnTerminate() { client_->OnSessionDestroy(session_); }

void TunnelSession::OnChannelClosed(PseudoTcpChannel* /*channel*/) { session_->Terminate(); }

}  // namespace p2p
