// Asks the Windows Firewall whether it is on and whether it lets an application listen. Any thread
// may ask: the worker threads of two network objects prepare their ports side by side. Elsewhere
// than on Windows it never initialises.

#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace base {

// The firewall's current profile. Each platform folder defines Open.
class FirewallProfile {
 public:
  enum class Listing { kUnknown, kDisabled, kEnabled };

  // Null when there is no firewall to ask, as on a thread that has not initialised COM.
  static std::unique_ptr<FirewallProfile> Open();

  virtual ~FirewallProfile() = default;
  virtual bool Enabled() = 0;
  virtual Listing FindApplication(const std::string& path) = 0;
  virtual bool AddApplication(const std::string& path, const std::string& name, bool enabled) = 0;
};

class WinFirewall {
 public:
  // The one of the process.
  static WinFirewall& Instance();

  WinFirewall() = default;
  // Starts out initialised, over this profile.
  explicit WinFirewall(std::unique_ptr<FirewallProfile> profile);

  // Until this has succeeded, every question is answered with false.
  bool Initialize();
  void Shutdown();

  bool Enabled() const;
  // `known` tells whether the application is listed at all.
  bool QueryAuthorized(const std::string& path, bool* known = nullptr) const;
  bool AddApplication(const std::string& path, const std::string& name, bool enabled);

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<FirewallProfile> profile_;
};

}  // namespace base
