#include "p2p/base/candidate_record.h"

#include <utility>

#include "p2p/base/port.h"
#include "p2p/base/statistics.h"

namespace p2p {

CandidateRecord::~CandidateRecord() {
  SetTimestamp();
  File("end");
}

void CandidateRecord::Begin(const Port& port, Protocol protocol, std::string address) {
  begun_ = true;
  session_id_ = port.session_id();
  candidate = {.port_type = port.type(),
               .address = std::move(address),
               .preference = FormatPreference(port.preference()),
               .username = port.username_fragment(),
               .protocol = std::string(ProtoToString(protocol)),
               .generation = std::to_string(port.generation())};
  SetTimestamp();
}

void CandidateRecord::File(std::string_view new_action) {
  if (!begun_) return;
  action = new_action;
  p2pStatistics::Instance()->AddConnflowMsg(session_id_, *this);
}

}  // namespace p2p
