/*
 * Renders the statistics messages as XML elements. Each ToXml starts a Record, a small builder
 * whose calls chain, fills in attributes and children from the message's strings, and ends with
 * Finish, which adds the timestamp and hands the element over. The field groups for candidates and
 * connections are written by the two Attrs overloads, so messages that share a group also share
 * its attribute names.
 */
#include "p2p/base/statistic_msg.h"

#include <chrono>
#include <utility>

#include "xmpp/xml_element.h"

namespace p2p {
namespace {

using xmpp::XmlElement;

// Whole seconds, rounded down: 12.9 seconds after the epoch gives "12".
std::string CurrentTimestamp() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// Builds an element whose names have no namespace.
class Record {
 public:
  explicit Record(std::string_view name)
      : element_(std::make_unique<XmlElement>(xmpp::QName("", name))) {}

  // Returns the builder itself, which allows chaining and also turns a temporary Record into
  // something that Child accepts.
  Record& Attr(std::string_view name, std::string_view value) {
    element_->AddAttr(xmpp::QName("", name), value);
    return *this;
  }

  Record& Attrs(const CandidateFields& fields) {
    return Attr("portType", fields.port_type)
        .Attr("addr", fields.address)
        .Attr("preference", fields.preference)
        .Attr("username", fields.username)
        .Attr("protocol", fields.protocol)
        .Attr("generation", fields.generation);
  }

  Record& Attrs(const ConnectionFields& fields) {
    return Attr("srcAddr", fields.source_address)
        .Attr("dstAddr", fields.destination_address)
        .Attr("stat", fields.state)
        .Attr("rtt", fields.rtt);
  }

  Record& Text(std::string_view text) {
    element_->AddText(text);
    return *this;
  }

  // Takes the element out of the child, which is empty afterwards and must not be used again. Fill
  // a child completely before passing it.
  Record& Child(Record& child) {
    element_->AddElement(std::move(child.element_));
    return *this;
  }

  // Ends the building, since the element moves to the caller. The timestamp is added before the
  // move.
  std::unique_ptr<XmlElement> Finish(std::string_view timestamp) {
    return std::move(Attr("timestamp", timestamp).element_);
  }

 private:
  std::unique_ptr<XmlElement> element_;
};

}  // namespace

void StatisticMsg::SetTimestamp() { timestamp = CurrentTimestamp(); }

std::unique_ptr<XmlElement> CfgReadyMsg::ToXml() const {
  return Record("cfgReady")
      .Attr("username", username)
      .Attr("magiccookie", magic_cookie)
      .Attr("relayIp", relay_address)
      .Attr("relayUdpPort", relay_udp_port)
      .Attr("relayTcpPort", relay_tcp_port)
      .Attr("relaySsltcpPort", relay_ssltcp_port)
      .Attr("stunIp", stun_address)
      .Attr("stunPort", stun_port)
      .Finish(timestamp);
}

std::unique_ptr<XmlElement> AllocSeqMsg::ToXml() const {
  return Record("allocSeq").Attr("action", action).Finish(timestamp);
}

std::unique_ptr<XmlElement> AllocPhaseMsg::ToXml() const {
  return Record("allocPhase").Attr("seq", sequence).Finish(timestamp);
}

std::unique_ptr<XmlElement> localCandidateMsg::ToXml() const {
  Record record("localCandidate");
  record.Attrs(candidate);
  // An empty action leaves the attribute out, unlike the candidate's fields, which are written
  // even when empty.
  if (!action.empty()) record.Attr("action", action);
  // Without events there is no msgSeq element at all. Otherwise its children keep the order in
  // which the events were added.
  if (!events.empty()) {
    Record sequence("msgSeq");
    for (const Event& event : events) {
      // An event stores no time, so this is the time of rendering.
      sequence.Child(Record(event.name).Attr("timestamp", CurrentTimestamp()).Text(event.text));
    }
    record.Child(sequence);
  }
  return record.Finish(timestamp);
}

std::unique_ptr<XmlElement> remoteCandidateMsg::ToXml() const {
  return Record("remoteCandidate").Attrs(candidate).Finish(timestamp);
}

std::unique_ptr<XmlElement> connStatMsg::ToXml() const {
  // The element is called connState though its attribute is stat, so don't derive one name from
  // the other.
  return Record("connState")
      .Attrs(connection)
      .Child(Record("reason").Text(reason))
      .Finish(timestamp);
}

std::unique_ptr<XmlElement> connectionMsg::ToXml() const {
  return Record("connection").Attrs(connection).Attr("action", action).Finish(timestamp);
}

std::unique_ptr<XmlElement> ChannelStatMsg::ToXml() const {
  return Record("channelStat").Attr("stat", state).Finish(timestamp);
}

std::unique_ptr<XmlElement> connBestMsg::ToXml() const {
  Record reason("reason");
  // Adds one child with both values side by side: preferences "1" and "2" give a prefCmp with
  // old="1" and new="2". The values are only set down here, not compared.
  const auto compare = [&](std::string_view name, std::string_view before, std::string_view after) {
    reason.Child(Record(name).Attr("old", before).Attr("new", after));
  };
  compare("stateCmp", old_connection.state, new_connection.state);
  compare("prefCmp", old_preference, new_preference);
  compare("rttCmp", old_connection.rtt, new_connection.rtt);
  return Record("connBest")
      .Child(Record("oldConn").Attrs(old_connection))
      .Child(Record("newConn").Attrs(new_connection))
      .Child(reason)
      .Finish(timestamp);
}

}  // namespace p2p
