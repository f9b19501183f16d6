#include "base/net/network.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "base/net/host.h"
#include "base/net/socket_address.h"
#include "base/thread/clock.h"

namespace base {
namespace {

constexpr double kWeight = 0.5;
constexpr double kHalfLifeMs = 2000;
constexpr int kStateDigits = 6;

// Its text is "{key=value,key=value}", where a value may be such a text itself.
using StateMap = std::map<std::string, std::string>;

std::string WriteState(const StateMap& map) {
  std::string text = "{";
  for (const auto& [key, value] : map) {
    if (text.size() > 1) text += ',';
    text += key + '=' + value;
  }
  return text + '}';
}

// Consumes a key or a value. Returns it, and the character that ended it (0 at the end of `text`).
std::pair<std::string, char> TakeField(std::string_view* text) {
  std::string field;
  for (int depth = 0; !text->empty();) {
    const char c = text->front();
    text->remove_prefix(1);
    if (depth == 0 && (c == '=' || c == ',' || c == '}')) return {field, c};
    if (c == '{') ++depth;
    if (c == '}') --depth;
    field += c;
  }
  return {field, '\0'};
}

StateMap ReadState(std::string_view text) {
  StateMap map;
  if (text.empty()) return map;
  text.remove_prefix(1);
  while (true) {
    const auto [key, separator] = TakeField(&text);
    if (separator != '=') return map;
    const auto [value, terminator] = TakeField(&text);
    map[key] = value;
    if (terminator != ',') return map;
  }
}

std::string WriteNumber(double value) {
  char digits[32];
  return {
      digits,
      std::to_chars(digits, std::end(digits), value, std::chars_format::general, kStateDigits).ptr};
}

// Leaves `value` alone when the text is no number.
template <typename Number>
void ReadNumber(const std::string& text, Number* value) {
  std::from_chars(text.data(), text.data() + text.size(), *value);
}

}  // namespace

Network::Network(std::string name, uint32_t ip)
    : name_(std::move(name)), ip_(ip), last_data_time_(Time()) {}

std::string Network::ToString() const {
  return "Net[" + name_.substr(0, name_.find(' ')) + ':' + SocketAddress::IPToString(ip_) + ']';
}

void Network::StartSession(QualityProvider* provider) { users_.push_back(provider); }

void Network::StopSession(QualityProvider* provider) {
  const auto found = std::find(users_.begin(), users_.end(), provider);
  if (found != users_.end()) users_.erase(found);
}

void Network::EstimateQuality() {
  const uint32_t now = Time();
  for (QualityProvider* const user : users_) {
    if (user->IsMeasured()) AddDataPoint(now, user->CurrentQuality());
  }
  const double decay = DecayUntil(now);
  const double denominator = exponential_denominator_ * decay + uniform_denominator_;
  quality_ = denominator < std::numeric_limits<double>::epsilon()
                 ? kDefaultQuality
                 : (exponential_numerator_ * decay + uniform_numerator_) / denominator;
}

void Network::AddDataPoint(uint32_t time, double quality) {
  const double decay = DecayUntil(time);
  uniform_numerator_ += kWeight * quality;
  uniform_denominator_ += kWeight;
  exponential_numerator_ = exponential_numerator_ * decay + kWeight * quality;
  exponential_denominator_ = exponential_denominator_ * decay + kWeight;
  last_data_time_ = time;
}

double Network::DecayUntil(uint32_t time) const {
  const uint32_t age_ms = time - last_data_time_;
  return std::exp(-std::numbers::ln2 / kHalfLifeMs * age_ms);
}

std::string Network::GetState() const {
  return WriteState({{"lt", std::to_string(last_data_time_)},
                     {"un", WriteNumber(uniform_numerator_)},
                     {"ud", WriteNumber(uniform_denominator_)},
                     {"en", WriteNumber(exponential_numerator_)},
                     {"ed", WriteNumber(exponential_denominator_)}});
}

void Network::SetState(std::string_view state) {
  StateMap map = ReadState(state);
  ReadNumber(map["lt"], &last_data_time_);
  ReadNumber(map["un"], &uniform_numerator_);
  ReadNumber(map["ud"], &uniform_denominator_);
  ReadNumber(map["en"], &exponential_numerator_);
  ReadNumber(map["ed"], &exponential_denominator_);
}

void NetworkManager::GetNetworks(std::vector<Network*>* networks) {
  std::vector<std::unique_ptr<Network>> found;
  CreateNetworks(&found);
  for (std::unique_ptr<Network>& network : found) {
    const uint32_t ip = network->ip();
    Network* const kept = Keep(std::move(network));
    kept->SetIP(ip);
    networks->push_back(kept);
  }
}

std::string NetworkManager::GetState() const {
  StateMap map;
  for (const auto& [name, network] : networks_) map[name] = network->GetState();
  return WriteState(map);
}

void NetworkManager::SetState(std::string_view state) {
  for (const auto& [name, network_state] : ReadState(state)) {
    Keep(std::make_unique<Network>(name, 0))->SetState(network_state);
  }
}

void NetworkManager::CreateNetworks(std::vector<std::unique_ptr<Network>>* networks) {
  for (const uint32_t ip : host::LocalAddresses()) {
    networks->push_back(std::make_unique<Network>(SocketAddress::IPToString(ip), ip));
  }
}

// The record that stands for the name: an earlier one if there is any, since ports point to it.
Network* NetworkManager::Keep(std::unique_ptr<Network> network) {
  std::unique_ptr<Network>& kept = networks_[network->name()];
  if (!kept) kept = std::move(network);
  return kept.get();
}

}  // namespace base
