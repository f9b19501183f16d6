/*
 * Holds one mutex through each call into the profile, so that a Shutdown on another thread cannot
 * destroy it in mid-question.
 */
#include "base/net/win_firewall.h"

#include <utility>

#include "base/thread/immortal.h"

namespace base {

WinFirewall& WinFirewall::Instance() {
  // Left to the system, since the host has shut COM down by the time that statics are destroyed.
  static Immortal<WinFirewall> instance;
  return *instance;
}

WinFirewall::WinFirewall(std::unique_ptr<FirewallProfile> profile) : profile_(std::move(profile)) {}

bool WinFirewall::Initialize() {
  const std::lock_guard lock(mutex_);
  // A profile that is already held stays; after a failed Open, or a Shutdown, the next call tries
  // afresh.
  if (!profile_) profile_ = FirewallProfile::Open();
  return profile_ != nullptr;
}

void WinFirewall::Shutdown() {
  const std::lock_guard lock(mutex_);
  profile_.reset();
}

bool WinFirewall::Enabled() const {
  const std::lock_guard lock(mutex_);
  return profile_ && profile_->Enabled();
}

bool WinFirewall::QueryAuthorized(const std::string& path, bool* known) const {
  using Listing = FirewallProfile::Listing;
  const std::lock_guard lock(mutex_);
  const Listing listing = profile_ ? profile_->FindApplication(path) : Listing::kUnknown;
  // An application listed as disabled gives false with `known` true; one that is not listed, or a
  // missing profile, gives false for both.
  if (known) *known = listing != Listing::kUnknown;
  return listing == Listing::kEnabled;
}

bool WinFirewall::AddApplication(const std::string& path, const std::string& name, bool enabled) {
  const std::lock_guard lock(mutex_);
  return profile_ && profile_->AddApplication(path, name, enabled);
}

}  // namespace base
