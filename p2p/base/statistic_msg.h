// The events that go into a session's statistics. Plain values: their producer fills one and shows
// it to the collector, which renders it.

#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xmpp {
// Holds each event as strings that the producer has already formatted, and turns it into XML
// through one virtual method. The base stamps the time on construction, the derived structs add
// their fields, and ToXml reads them without changing them. Only the declaration of XmlElement is
// needed here, but code that receives an element and destroys it needs the full type.
class XmlElement;
}

namespace p2p {

// Used for local and remote candidates alike, so a new field here has to be added to the shared
// rendering once.
struct CandidateFields {
  std::string port_type;
  std::string address;
  std::string preference;
  std::string username;
  std::string protocol;
  std::string generation;
};

// Describes one connection at one moment. A change of the best connection holds two of these, old
// and new.
struct ConnectionFields {
  std::string source_address;
  std::string destination_address;
  std::string state;
  std::string rtt;
};

struct StatisticMsg {
  // The time is that of construction, not of filling in or rendering. Call SetTimestamp to renew
  // it when a message is used again.
  StatisticMsg() { SetTimestamp(); }
  // A copy keeps the timestamp of its source.
  StatisticMsg(const StatisticMsg&) = default;
  StatisticMsg& operator=(const StatisticMsg&) = default;
  virtual ~StatisticMsg() = default;

  // Builds a new element on each call and gives it to the caller, so one message can be rendered
  // repeatedly.
  virtual std::unique_ptr<xmpp::XmlElement> ToXml() const = 0;
  void SetTimestamp();

  std::string timestamp;  // Seconds since 1970.
};

struct CfgReadyMsg : StatisticMsg {
  std::unique_ptr<xmpp::XmlElement> ToXml() const override;

  std::string username;
  std::string magic_cookie;
  std::string relay_address;
  std::string relay_udp_port;
  std::string relay_tcp_port;
  std::string relay_ssltcp_port;
  std::string stun_address;
  std::string stun_port;
};

struct AllocSeqMsg : StatisticMsg {
  std::unique_ptr<xmpp::XmlElement> ToXml() const override;

  std::string action;
};

struct AllocPhaseMsg : StatisticMsg {
  std::unique_ptr<xmpp::XmlElement> ToXml() const override;

  std::string sequence;
};

struct localCandidateMsg : StatisticMsg {
  struct Event {
    std::string name;  // Of its element.
    std::string text;
  };

  std::unique_ptr<xmpp::XmlElement> ToXml() const override;
  // Copies both strings, so the views need to last only for the call.
  void AddEvent(std::string_view name, std::string_view text) {
    events.push_back({std::string(name), std::string(text)});
  }
  // Lets the same message be used again without repeating its earlier events. The other fields
  // stay.
  void ClearEvents() { events.clear(); }

  CandidateFields candidate;
  // Left out of the XML when empty.
  std::string action;
  std::vector<Event> events;
};

struct remoteCandidateMsg : StatisticMsg {
  std::unique_ptr<xmpp::XmlElement> ToXml() const override;

  CandidateFields candidate;
};

struct connStatMsg : StatisticMsg {
  std::unique_ptr<xmpp::XmlElement> ToXml() const override;

  ConnectionFields connection;
  std::string reason;
};

struct connectionMsg : StatisticMsg {
  std::unique_ptr<xmpp::XmlElement> ToXml() const override;

  ConnectionFields connection;
  std::string action;
};

struct ChannelStatMsg : StatisticMsg {
  std::unique_ptr<xmpp::XmlElement> ToXml() const override;

  std::string state;
};

struct connBestMsg : StatisticMsg {
  std::unique_ptr<xmpp::XmlElement> ToXml() const override;

  ConnectionFields old_connection;
  std::string old_preference;
  ConnectionFields new_connection;
  std::string new_preference;
};

}  // namespace p2p
