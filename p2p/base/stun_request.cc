#include "p2p/base/stun_request.h"

#include <algorithm>
#include <utility>

#include "base/text/random.h"
#include "base/thread/thread.h"

namespace p2p {
namespace {

constexpr uint32_t kSendMessage = 1;

constexpr int kMaxSends = 9;
constexpr int kFirstDelayMs = 500;
constexpr int kMaxDelayMs = 8000;

}  // namespace

std::string CreateStunTransactionId() { return base::CreateRandomString(kStunTransactionIdSize); }

StunRequest::StunRequest() : id_(CreateStunTransactionId()) {}

StunRequest::StunRequest(StunMessage message)
    : id_(message.transaction_id()), msg_(std::move(message)) {}

uint32_t StunRequest::Elapsed() const { return base::Time() - tstamp_; }

int StunRequest::GetNextDelay() {
  const int delay = std::min(kFirstDelayMs << count_, kMaxDelayMs);
  timeout_ = ++count_ == kMaxSends;
  return delay;
}

void StunRequest::OnMessage(base::Message& /*message*/) {
  if (!msg_) Prepare(&msg_.emplace(StunMessageType::kNone, id_));
  if (timeout_) return manager_->Remove(this)->OnTimeout();

  tstamp_ = base::Time();
  // The send comes last, because a slot may delete this request.
  manager_->thread_->PostDelayed(GetNextDelay(), this, kSendMessage);
  manager_->SignalSendPacket(msg_->Serialize(), this);
}

void StunRequestManager::SendDelayed(std::unique_ptr<StunRequest> request, int delay_ms) {
  request->manager_ = this;
  thread_->PostDelayed(delay_ms, request.get(), kSendMessage);
  std::unique_ptr<StunRequest>& entry = requests_[request->id()];
  entry = std::move(request);
}

std::unique_ptr<StunRequest> StunRequestManager::Remove(StunRequest* request) {
  auto entry = requests_.extract(request->id());
  if (entry.empty()) return nullptr;
  thread_->Clear(entry.mapped().get());
  return std::move(entry.mapped());
}

bool StunRequestManager::CheckResponse(const StunMessage& response) {
  const auto entry = requests_.find(response.transaction_id());
  if (entry == requests_.end()) return false;

  StunRequest* const request = entry->second.get();
  if (response.type() == GetStunResponseType(request->type())) {
    Remove(request)->OnResponse(response);
    return true;
  }
  if (response.type() == GetStunErrorResponseType(request->type())) {
    Remove(request)->OnErrorResponse(response);
    return true;
  }
  return false;
}

bool StunRequestManager::CheckResponse(std::string_view packet, StunParsing parsing) {
  if (packet.size() < kStunHeaderSize) return false;
  if (!requests_.contains(packet.substr(kStunTransactionIdOffset, kStunTransactionIdSize))) {
    return false;
  }
  const std::optional<StunMessage> response = StunMessage::Parse(packet, parsing);
  return response && CheckResponse(*response);
}

}  // namespace p2p
