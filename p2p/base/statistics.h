// Keeps one XML record for each live session, and hands it to a receiver when the session ends. It
// also holds the remote desktop's external-server setting. One to a process; any thread may call.

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "p2p/base/session_id.h"
#include "p2p/base/statistic_msg.h"

namespace p2p {

class IStatisticsSink {
 public:
  // Runs under the collector's lock, so that a receiver that has been replaced is no longer in use.
  virtual void OnStatistics(const std::string& record) = 0;

 protected:
  ~IStatisticsSink() = default;
};

class p2pStatistics {
 public:
  // Messages that one section of a record keeps; later ones are dropped. Keep-alives and refreshes
  // file theirs for as long as the session lives, which may be days.
  static constexpr size_t kMaxSectionMessages = 2000;

  // Stays usable during exit, when the records that are still open are ended.
  static p2pStatistics* Instance();

  p2pStatistics();
  virtual ~p2pStatistics();

  // Borrows `receiver`. Without one, finished records are dropped.
  void SetReceiver(IStatisticsSink* receiver);

  void Begin(const SessionID& id, std::string_view session_type);
  void End(const SessionID& id);

  // These do nothing for a session that has no open record.
  void SetAttr(const SessionID& id, std::string_view name, std::string_view value);
  void AddChannelMsg(const SessionID& id, const StatisticMsg& message);
  void AddConnflowMsg(const SessionID& id, const StatisticMsg& message);
  std::string GetXml(const SessionID& id) const;

  void SetExternalServer(bool enabled, uint16_t port);
  void GetExternalServer(bool* enabled, uint16_t* port) const;

 private:
  void EndAll();
  void Add(const SessionID& id, std::string_view section, const StatisticMsg& message);
  struct Record {
    std::unique_ptr<xmpp::XmlElement> xml;
    std::map<std::string, size_t, std::less<>> messages;  // By section.
  };

  Record* Find(const SessionID& id);
  const Record* Find(const SessionID& id) const;

  mutable std::recursive_mutex mutex_;
  std::map<SessionID, Record> records_;
  IStatisticsSink* receiver_ = nullptr;
  bool external_server_ = false;
  uint16_t external_server_port_ = 0;
};

}  // namespace p2p
