// What the statistics hear of one attempt to obtain a local candidate. A port or one of its
// requests holds it, on the worker thread. Once begun, it files its "end" when it is destroyed.

#pragma once

#include <string>
#include <string_view>

#include "p2p/base/protocol.h"
#include "p2p/base/session_id.h"
#include "p2p/base/statistic_msg.h"

namespace p2p {

class Port;

class CandidateRecord : public localCandidateMsg {
 public:
  CandidateRecord() = default;
  CandidateRecord(const CandidateRecord&) = delete;
  CandidateRecord& operator=(const CandidateRecord&) = delete;
  ~CandidateRecord() override;

  void Begin(const Port& port, Protocol protocol, std::string address);
  // Does nothing before Begin.
  void File(std::string_view new_action);

 private:
  bool begun_ = false;
  SessionID session_id_;
};

}  // namespace p2p
