// The machine's local IPv4 networks, each with an estimate of its quality. A manager and its
// networks belong to the thread of the manager's owner.

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// A user of a network that can tell how well it serves.
class QualityProvider {
 public:
  virtual ~QualityProvider() = default;
  virtual bool IsMeasured() = 0;
  virtual double CurrentQuality() = 0;
};

class Network {
 public:
  static constexpr double kDefaultQuality = 3.35;

  Network(std::string name, uint32_t ip);

  const std::string& name() const { return name_; }
  uint32_t ip() const { return ip_; }
  void SetIP(uint32_t ip) { ip_ = ip; }
  std::string ToString() const;

  // The provider is borrowed until its session stops.
  void StartSession(QualityProvider* provider);
  void StopSession(QualityProvider* provider);

  // As of the last EstimateQuality: a mean of all measurements in which recent ones count double.
  double quality() const { return quality_; }
  void EstimateQuality();
  void AddDataPoint(uint32_t time, double quality);

  // The measurements as a text that can be kept across runs.
  std::string GetState() const;
  void SetState(std::string_view state);

 private:
  double DecayUntil(uint32_t time) const;

  std::string name_;
  uint32_t ip_;
  std::vector<QualityProvider*> users_;
  double uniform_numerator_ = 0;
  double uniform_denominator_ = 0;
  double exponential_numerator_ = 0;
  double exponential_denominator_ = 0;
  uint32_t last_data_time_;
  double quality_ = kDefaultQuality;
};

class NetworkManager {
 public:
  virtual ~NetworkManager() = default;

  // Appends the networks that exist now. A name keeps its record for as long as the manager lives,
  // so networks may be compared by pointer.
  void GetNetworks(std::vector<Network*>* networks);

  std::string GetState() const;
  void SetState(std::string_view state);

 protected:
  // Appends one network for each local address, named by that address.
  virtual void CreateNetworks(std::vector<std::unique_ptr<Network>>* networks);

 private:
  Network* Keep(std::unique_ptr<Network> network);

  std::map<std::string, std::unique_ptr<Network>> networks_;
};

}  // namespace base
