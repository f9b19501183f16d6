// What the tests of ports share: a simulated network, far ends that the test plays by hand, and
// STUN messages spelt out byte by byte.

#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/net/network.h"
#include "base/text/hex.h"
#include "p2p/base/connection.h"
#include "p2p/base/port.h"
#include "p2p/base/port_proxy_settings.h"
#include "p2p/base/statistics.h"
#include "tests/support/packet_listener.h"
#include "tests/support/simulation.h"

namespace test {

// Blanks are ignored.
inline std::string Hex(std::string digits) {
  std::erase(digits, ' ');
  return base::HexDecode(digits);
}

// A type, a length and a value: the shape of an attribute and, but for its id, of a message.
inline std::string Attr(const std::string& type, const std::string& value) {
  // The length takes two bytes, high one first, and no padding follows: a value of 15 bytes gets
  // 00 0f and stays 15 bytes long. Values must be shorter than 65,536 bytes.
  return Hex(type) + static_cast<char>(value.size() >> 8) + static_cast<char>(value.size()) + value;
}

inline std::string Stun(const std::string& type, const std::string& id,
                        const std::string& attributes = "") {
  // The id goes in behind two bytes of type and two of length. As it is inserted last, the length
  // counts the attributes alone, without the header of 20 bytes.
  return Attr(type, attributes).insert(4, id);
}

inline std::string IdOf(const std::string& message) { return message.substr(4, 16); }

// Sixteen characters, the size that Stun and IdOf assume for an id.
inline constexpr char kId[] = "0123456789abcdef";
inline constexpr char kPeerName[] = "PeerPeerPeerPeer";

// Records what arrives and answers nothing by itself; a test replies through Send when it wants
// to.
class FarEnd : public base::HasSlots {
 public:
  FarEnd(std::string_view ip, int port, p2p::Protocol protocol = p2p::Protocol::kUdp)
      : listener_(base::Thread::Current(), {{IP(ip), port}, protocol}) {
    listener_.SignalPacket.Connect(this, [this](std::string_view packet, const auto& source) {
      packets.emplace_back(packet);
      times.push_back(base::TimeDiff(base::Time(), start_));
      sender = source;
    });
  }

  const p2p::ProtocolAddress& endpoint() const { return listener_.address(); }
  const base::SocketAddress& address() const { return endpoint().address; }
  std::string last() const { return packets.empty() ? std::string(20, '?') : packets.back(); }
  // Needs a packet received before, or a sender that the test has filled in.
  void Send(std::string_view packet) { listener_.SendTo(packet, sender); }

  std::vector<std::string> packets;
  std::vector<int> times;      // Since construction.
  base::SocketAddress sender;  // Of the last packet; where Send sends to.

 private:
  const uint32_t start_ = base::Time();
  PacketListener listener_;
};

class PortFixture : public testing::Test, public base::HasSlots {
 protected:
  PortFixture() { p2p::p2pStatistics::Instance()->Begin(session_id_, "test"); }
  // Statistics and proxy settings are global and would otherwise carry over into the next test.
  ~PortFixture() override {
    p2p::p2pStatistics::Instance()->End(session_id_);
    p2p::PortProxySettings::Set({});
  }

  template <typename PortType, typename... Args>
  std::unique_ptr<PortType> MakePort(Args&&... args) {
    // Port 0 leaves the choice of a free port to the socket. The extra arguments follow the
    // address in the constructor. PrepareAddress is left to the caller, who may want to connect
    // more slots first.
    auto port = std::make_unique<PortType>(sim_.thread(), nullptr, &network_,
                                           base::SocketAddress(network_.ip(), 0),
                                           std::forward<Args>(args)...);
    port->set_session_id(session_id_);
    port->set_preference(0.9f);
    port->SignalAddressReady.Connect(this, [this](p2p::Port*) { ++ready_; });
    port->SignalAddressError.Connect(this, [this](p2p::Port*) { ++errors_; });
    return port;
  }

  static p2p::Candidate CandidateAt(const base::SocketAddress& address,
                                    const std::string& protocol = "udp",
                                    const std::string& type = "local") {
    return {.name = "data",
            .protocol = protocol,
            .address = address,
            .preference = 1,
            .username = kPeerName,
            .type = type};
  }

  p2p::Connection* ConnectTo(p2p::Port& port, const p2p::Candidate& remote) {
    // CreateConnection returns null for a candidate that the port cannot reach, so this helper is
    // only for candidates that it can.
    p2p::Connection* connection = port.CreateConnection(remote, p2p::CandidateOrigin::kSignaling);
    connection->SignalReadPacket.Connect(
        this, [this](p2p::Connection*, std::string_view packet) { data_.emplace_back(packet); });
    return connection;
  }

  // The user name is the receiver's part followed by the sender's; a port refuses the two the
  // other way round.
  static std::string PingFor(const std::string& fragment, const std::string& sender = kPeerName) {
    return Stun("0001", kId, Attr("0006", fragment + sender));
  }
  // Repeats the id and the user name.
  static std::string AnswerTo(const std::string& ping, const std::string& type = "0101",
                              const std::string& attributes = "") {
    return Stun(type, IdOf(ping), ping.substr(20) + attributes);
  }

  void Deliver(FarEnd& far, const std::string& packet) {
    far.Send(packet);
    // Running for no time handles what is due now, so the effects of the packet can be checked on
    // return.
    sim_.RunFor(0);
  }

  // Without the time stamps.
  std::string Statistics() const {
    std::string xml = p2p::p2pStatistics::Instance()->GetXml(session_id_);
    const std::string stamp = " timestamp=\"";
    for (size_t at; (at = xml.find(stamp)) != xml.npos;) {
      // Erases from the blank before the name through the closing quote: for a stamp of 123 that
      // is 12 + 3 + 1 = 16 characters. Each round removes one match, so the loop ends.
      xml.erase(at, xml.find('"', at + stamp.size()) + 1 - at);
    }
    std::replace(xml.begin(), xml.end(), '"', '\'');
    return xml;
  }

  // The tick count wraps two seconds into every test.
  Simulation sim_{1, UINT32_MAX - 2000};
  base::Network network_{"eth0", IP("10.0.0.1")};
  const p2p::SessionID session_id_ = {"7", "alice@vorkatel.example/home"};
  int ready_ = 0;
  int errors_ = 0;
  std::vector<std::string> data_;
};

}  // namespace test
