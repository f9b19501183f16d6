#include "p2p/base/transport.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "p2p/base/candidate_xml.h"
#include "xmpp/constants.h"

namespace p2p {
namespace {

constexpr uint16_t kFirstUnprivilegedPort = 1024;
constexpr uint16_t kHttpPort = 80;
constexpr uint16_t kHttpsPort = 443;

// A peer must not be able to aim our checks at this host, or at a service on its network.
const char* AddressFault(const base::SocketAddress& address) {
  if (address.IsAny()) return "candidate has address of zero";
  if (address.IsLoopbackIP()) return "candidate has local IP address";
  if (address.port() == 0) return "candidate has invalid port";
  if (address.port() >= kFirstUnprivilegedPort) return nullptr;
  if (address.port() != kHttpPort && address.port() != kHttpsPort) {
    return "candidate has port below 1024, but not 80 or 443";
  }
  if (address.IsPrivateIP()) return "candidate has port of 80 or 443 with private IP address";
  return nullptr;
}

// Up to four numbers, each decimal, octal or hexadecimal, are an address in one of the forms that
// the system takes, even where it makes no address of them. No host name has that shape, since no
// top-level domain is a number.
bool IsNumericForm(std::string_view text) {
  for (int parts = 1; parts <= 4; ++parts) {
    const size_t dot = text.find('.');
    std::string_view digits = text.substr(0, dot);
    const bool hex = digits.starts_with("0x") || digits.starts_with("0X");
    if (hex) digits.remove_prefix(2);
    const auto is_digit = [hex](char c) {
      return hex ? std::isxdigit(c) != 0 : c >= '0' && c <= '9';
    };
    if ((digits.empty() && !hex) || !std::all_of(digits.begin(), digits.end(), is_digit)) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
  return false;
}

// A name that the system is yet to look up.
bool IsHostName(const base::SocketAddress& address) {
  return address.IsUnresolved() && !IsNumericForm(address.hostname());
}

}  // namespace

Transport::Transport(base::Thread* signaling_thread, base::Thread* worker_thread, std::string type)
    : signaling_thread_(signaling_thread),
      worker_thread_(worker_thread),
      type_(std::move(type)),
      names_(signaling_thread) {}

// One of the posted calls may be running, so it takes the worker to withdraw them.
Transport::~Transport() {
  RunOnWorker([this] { worker_thread_->Clear(&worker_calls_); });
}

TransportChannelImpl* Transport::CreateChannel(const std::string& name,
                                               const std::string& session_type,
                                               const SessionID& session_id) {
  RunOnWorker([&] {
    RemoveChannel(name);
    AddChannel(CreateTransportChannel(name, session_type, session_id));
  });
  return GetChannel(name);
}

void Transport::DestroyChannel(const std::string& name) {
  RunOnWorker([&] {
    if (!HasChannel(name)) return;
    RemoveChannel(name);
    // A channel that is gone no longer counts towards either summary.
    PostToSignaling(&Transport::UpdateReadable);
    PostToSignaling(&Transport::UpdateWritable);
    if (connect_requested_ && !HasChannels()) PostToSignaling(&Transport::FireConnecting);
  });
}

void Transport::DestroyAllChannels() {
  RunOnWorker([this] {
    for (const std::string& name : ChannelNames()) RemoveChannel(name);
  });
}

void Transport::RunOnWorker(const std::function<void()>& function) {
  worker_thread_->InvokeOrRun(function);
}

void Transport::ConnectChannels() {
  worker_thread_->Post(&worker_calls_, [this] { StartConnecting(); });
}

void Transport::ResetChannels() {
  // They came from the peer of before, and would join channels that now wait for another.
  names_.Clear();
  worker_thread_->Post(&worker_calls_, [this] {
    connect_requested_ = false;
    {
      const std::lock_guard lock(mutex_);
      ready_candidates_.clear();
    }
    CallChannels(&TransportChannelImpl::Reset);
  });
}

void Transport::OnSignalingReady() {
  worker_thread_->Post(&worker_calls_,
                       [this] { CallChannels(&TransportChannelImpl::OnSignalingReady); });
  OnTransportSignalingReady();
}

// The signaling thread carries our messaging too, and a name can take the system many seconds to
// fail: the peer must not be able to hold that thread for so long.
void Transport::OnRemoteCandidate(Candidate candidate) {
  if (!IsHostName(candidate.address)) return PostCandidate(std::move(candidate));
  const std::string name = candidate.address.hostname();
  // While NameLookup::kMaxPending names of this transport wait, LookUp takes no more, and this
  // candidate is dropped as one whose name does not resolve would be: the peer could otherwise
  // queue look-ups without end, and it has its other candidates.
  names_.LookUp(name, [this, candidate = std::move(candidate)](uint32_t ip) mutable {
    candidate.address.SetResolvedIP(ip);
    if (!AddressFault(candidate.address)) PostCandidate(std::move(candidate));
  });
}

void Transport::PostCandidate(Candidate candidate) {
  worker_thread_->Post(&worker_calls_, [this, candidate = std::move(candidate)] {
    if (TransportChannelImpl* channel = GetChannel(candidate.name)) channel->OnCandidate(candidate);
  });
}

bool Transport::HasChannels() const {
  const std::lock_guard lock(mutex_);
  return !channels_.empty();
}

TransportChannelImpl* Transport::GetChannel(const std::string& name) const {
  const std::lock_guard lock(mutex_);
  const auto entry = channels_.find(name);
  return entry == channels_.end() ? nullptr : entry->second.get();
}

void Transport::DestroyTransportChannel(std::unique_ptr<TransportChannelImpl> channel) {
  channel.reset();
}

void Transport::SendCandidates(XmlElements candidates) {
  XmlElements wrappers;
  for (auto& candidate : candidates) {
    wrappers.push_back(MakeTransportElement());
    wrappers.back()->AddElement(std::move(candidate));
  }
  TransportMessage(this, wrappers);
}

std::unique_ptr<xmpp::XmlElement> Transport::MakeTransportElement() const {
  return std::make_unique<xmpp::XmlElement>(xmpp::QName(type_, "transport"),
                                            xmpp::kDeclareNamespace);
}

bool Transport::VerifyCandidate(const xmpp::XmlElement& stanza, const xmpp::XmlElement& element,
                                base::SocketAddress* address) {
  *address = ReadCandidateAddress(element);
  if (IsHostName(*address)) return true;
  const char* fault = AddressFault(*address);
  return !fault || BadRequest(stanza, fault);
}

bool Transport::BadRequest(const xmpp::XmlElement& stanza, const std::string& text,
                           const xmpp::XmlElement* extra) {
  TransportError(this, stanza, xmpp::QN_STANZA_BAD_REQUEST, xmpp::STR_MODIFY, text, extra);
  return false;
}

void Transport::AddChannel(std::unique_ptr<TransportChannelImpl> owned) {
  TransportChannelImpl* channel = owned.get();
  channel->ReadableChanged.Connect(&worker_slots_,
                                   [this](auto*) { PostToSignaling(&Transport::UpdateReadable); });
  channel->WritableChanged.Connect(&worker_slots_,
                                   [this](auto*) { PostToSignaling(&Transport::UpdateWritable); });
  channel->SignalingRequested.Connect(
      &worker_slots_, [this] { PostToSignaling(&Transport::FireSignalingRequested); });
  channel->CandidateReady.Connect(&worker_slots_,
                                  [this](auto*, auto& candidate) { OnCandidateReady(candidate); });
  const bool first = !HasChannels();
  {
    const std::lock_guard lock(mutex_);
    channels_[channel->name()] = std::move(owned);
  }
  if (!connect_requested_) return;
  channel->Connect();
  if (first) PostToSignaling(&Transport::FireConnecting);
}

void Transport::RemoveChannel(const std::string& name) {
  std::unique_lock lock(mutex_);
  auto entry = channels_.extract(name);
  lock.unlock();
  if (!entry) return;
  entry.mapped()->Destroyed(entry.mapped().get());
  DestroyTransportChannel(std::move(entry.mapped()));
}

std::vector<std::string> Transport::ChannelNames() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [name, channel] : channels_) names.push_back(name);
  return names;
}

// By name, because where the two threads are one a channel's listener may destroy another channel.
void Transport::CallChannels(void (TransportChannelImpl::*operation)()) {
  for (const std::string& name : ChannelNames()) {
    if (TransportChannelImpl* channel = GetChannel(name)) (channel->*operation)();
  }
}

void Transport::StartConnecting() {
  if (connect_requested_.exchange(true)) return;
  PostToSignaling(&Transport::SendReadyCandidates);
  CallChannels(&TransportChannelImpl::Connect);
  if (HasChannels()) PostToSignaling(&Transport::FireConnecting);
}

void Transport::OnCandidateReady(const Candidate& candidate) {
  {
    const std::lock_guard lock(mutex_);
    ready_candidates_.push_back(candidate);
  }
  if (connect_requested_) PostToSignaling(&Transport::SendReadyCandidates);
}

void Transport::PostToSignaling(void (Transport::*operation)()) {
  signaling_thread_->Post(&signaling_calls_, [this, operation] { (this->*operation)(); });
}

bool Transport::AnyChannel(bool (TransportChannel::*state)() const) const {
  const std::lock_guard lock(mutex_);
  return std::any_of(channels_.begin(), channels_.end(),
                     [state](const auto& entry) { return (*entry.second.*state)(); });
}

void Transport::UpdateReadable() {
  const bool readable = AnyChannel(&TransportChannel::readable);
  if (std::exchange(readable_, readable) != readable) ReadableChanged(this);
}

void Transport::UpdateWritable() {
  const bool writable = AnyChannel(&TransportChannel::writable);
  if (std::exchange(writable_, writable) != writable) WritableChanged(this);
}

void Transport::SendReadyCandidates() {
  std::unique_lock lock(mutex_);
  const std::vector<Candidate> candidates = std::exchange(ready_candidates_, {});
  lock.unlock();
  if (candidates.empty()) return;
  XmlElements elements;
  for (const Candidate& candidate : candidates) elements.push_back(WriteCandidate(candidate));
  SendCandidates(std::move(elements));
}

}  // namespace p2p
