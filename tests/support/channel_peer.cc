#include "tests/support/channel_peer.h"

#include <utility>

#include "base/thread/thread.h"
#include "p2p/base/connection.h"
#include "xmpp/xml_element.h"

namespace test {

ChannelPeer::ChannelPeer(base::NetworkManager* networks, std::vector<std::string> servers,
                         const p2p::SessionID& session_id)
    : allocator_(networks, "", &directory_),
      transport_(base::Thread::Current(), base::Thread::Current(), &allocator_),
      channel_(static_cast<p2p::P2PTransportChannel*>(
          transport_.CreateChannel("data", "test", session_id))) {
  directory_.servers = std::move(servers);
  transport_.SignalingRequested.Connect(
      this, [](p2p::Transport* transport) { transport->OnSignalingReady(); });
  channel_->PacketReceived.Connect(this, [this](p2p::TransportChannel*, std::string_view packet) {
    received_.emplace_back(packet);
  });
}

void ChannelPeer::Connect(std::function<void(const std::string&)> send) {
  transport_.TransportMessage.Connect(
      this, [send = std::move(send)](p2p::Transport*, p2p::XmlElements& elements) {
        for (const auto& element : elements) send(element->Str());
      });
  transport_.ConnectChannels();
}

void ChannelPeer::Connect(ChannelPeer* other) {
  Connect([other](const std::string& xml) {
    base::Thread::Current()->Post(&other->inbox_, [other, xml] { other->Receive(xml); });
  });
}

void ChannelPeer::Receive(const std::string& xml) {
  const auto element = xmpp::XmlElement::ForStr(xml);
  transport_.OnTransportMessage(*element, *element);
}

std::string ChannelPeer::Route() const {
  const p2p::Connection* best = channel_->best_connection();
  if (!best || !best->writable()) return "";
  const p2p::Candidate& local = best->local_candidate();
  const p2p::Candidate& remote = best->remote_candidate();
  return local.type + '/' + local.protocol + " > " + remote.type + '/' + remote.protocol;
}

}  // namespace test
