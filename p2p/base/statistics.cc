/*
 * Collects one XML record for each open session and hands it to a receiver when the session ends.
 * Begin creates the record, SetAttr and the Add methods extend it, and End removes it and delivers
 * its text. Calls for a session that is not open have no effect. One mutex guards the records, the
 * receiver and the external server setting.
 */
#include "p2p/base/statistics.h"

#include "base/thread/immortal.h"
#include "base/thread/native_thread.h"
#include "xmpp/constants.h"
#include "xmpp/xml_element.h"

namespace p2p {

// The instance is never destroyed, so the closer can still use it at unload. There it delivers the
// sessions that are still open, provided that waiting is possible at that point.
p2pStatistics* p2pStatistics::Instance() {
  static base::Immortal<p2pStatistics> instance;
  static const struct Closer {
    ~Closer() {
      if (base::CanWaitAtUnload()) instance->EndAll();
    }
  } closer;
  return &*instance;
}

p2pStatistics::p2pStatistics() = default;

p2pStatistics::~p2pStatistics() { EndAll(); }

void p2pStatistics::SetReceiver(IStatisticsSink* receiver) {
  const std::lock_guard lock(mutex_);
  receiver_ = receiver;
}

void p2pStatistics::Begin(const SessionID& id, std::string_view session_type) {
  const std::lock_guard lock(mutex_);
  std::unique_ptr<xmpp::XmlElement>& record = records_[id].xml;
  // A second Begin for an open session keeps the record and its type. Since only this method
  // inserts, every record in the map has an element, and the others use it unchecked.
  if (record) return;
  record = std::make_unique<xmpp::XmlElement>(xmpp::QName("", "session"));
  record->SetAttr(xmpp::QN_TYPE, session_type);
}

void p2pStatistics::End(const SessionID& id) {
  const std::lock_guard lock(mutex_);
  // The record leaves the map before the receiver sees it, so a session is delivered once. Without
  // a receiver it is dropped.
  const auto entry = records_.extract(id);
  if (entry && receiver_) receiver_->OnStatistics(entry.mapped().xml->Str());
}

void p2pStatistics::EndAll() {
  // End takes the lock again on the same thread, so mutex_ has to be recursive.
  const std::lock_guard lock(mutex_);
  while (!records_.empty()) End(records_.begin()->first);
}

void p2pStatistics::SetAttr(const SessionID& id, std::string_view name, std::string_view value) {
  const std::lock_guard lock(mutex_);
  if (Record* record = Find(id)) record->xml->SetAttr(xmpp::QName("", name), value);
}

void p2pStatistics::AddChannelMsg(const SessionID& id, const StatisticMsg& message) {
  Add(id, "channel", message);
}

void p2pStatistics::AddConnflowMsg(const SessionID& id, const StatisticMsg& message) {
  Add(id, "connflow", message);
}

std::string p2pStatistics::GetXml(const SessionID& id) const {
  const std::lock_guard lock(mutex_);
  // Gives a snapshot; the session stays open.
  const Record* record = Find(id);
  return record ? record->xml->Str() : std::string();
}

void p2pStatistics::SetExternalServer(bool enabled, uint16_t port) {
  const std::lock_guard lock(mutex_);
  // Both values change under one lock, so a reader never gets the flag of one call with the port
  // of another.
  external_server_ = enabled;
  external_server_port_ = port;
}

void p2pStatistics::GetExternalServer(bool* enabled, uint16_t* port) const {
  const std::lock_guard lock(mutex_);
  *enabled = external_server_;
  *port = external_server_port_;
}

void p2pStatistics::Add(const SessionID& id, std::string_view section,
                        const StatisticMsg& message) {
  const std::lock_guard lock(mutex_);
  Record* record = Find(id);
  if (!record) return;
  auto count = record->messages.find(section);
  if (count == record->messages.end()) count = record->messages.emplace(section, 0).first;
  // The limit holds for each section of each session. With a limit of 3, a fourth channel message
  // would be dropped while connflow still took its own three. Dropped messages are not even
  // rendered.
  if (count->second >= kMaxSectionMessages) return;
  ++count->second;
  // The section's element is made with its first message, so unused sections don't appear.
  record->xml->FindOrAddNamedChild(xmpp::QName("", section)).AddElement(message.ToXml());
}

p2pStatistics::Record* p2pStatistics::Find(const SessionID& id) {
  const auto entry = records_.find(id);
  return entry == records_.end() ? nullptr : &entry->second;
}

const p2pStatistics::Record* p2pStatistics::Find(const SessionID& id) const {
  const auto entry = records_.find(id);
  return entry == records_.end() ? nullptr : &entry->second;
}

}  // namespace p2p
