// A session whose only use is one reliable byte stream between the two peers.
//
// The TunnelSessionClient owns it, on the signaling thread, until the session is terminated. The
// stream that it hands out belongs to the taker and may outlive it.

#pragma once

#include <memory>
#include <string>

#include "base/deployment.h"
#include "session/pseudotcp_channel.h"
#include "session/session.h"

namespace p2p {

inline constexpr char NS_TUNNEL[] = "http://" VORKATEL_PUBLIC_DOMAIN "/session/tunnel";
inline constexpr xmpp::QName QN_TUNNEL_DESCRIPTION{NS_TUNNEL, "description"};
inline constexpr xmpp::QName QN_TUNNEL_TYPE{NS_TUNNEL, "type"};
inline constexpr xmpp::QName QN_TUNNEL_EXTEND{NS_TUNNEL, "extend"};

struct TunnelSessionDescription : SessionDescription {
  explicit TunnelSessionDescription(std::string text) : description(std::move(text)) {}

  // A received one is always the XML of the whole element.
  std::string description;
};

class TunnelSessionClient;

class TunnelSession : public base::HasSlots {
 public:
  static constexpr char kChannelName[] = "tcp";

  // The stream's events go to `stream_thread`.
  TunnelSession(Session* session, TunnelSessionClient* client, base::Thread* stream_thread);

  Session* session() const { return session_; }
  bool HasSession(const Session* session) const { return session == session_; }
  PseudoTcpChannel* channel() const { return channel_.get(); }
  // Hands the one stream over; later calls give null.
  std::unique_ptr<base::StreamCounter> GetStream() { return channel_->GetStream(); }

 private:
  void OnSessionState(Session* session, Session::State state);
  void OnInitiate();
  void OnAccept();
  void OnTerminate();
  void OnChannelClosed(PseudoTcpChannel* channel);

  TunnelSessionClient* const client_;
  Session* const session_;
  const std::shared_ptr<PseudoTcpChannel> channel_;
};

}  // namespace p2p
