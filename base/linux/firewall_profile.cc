#include "base/net/win_firewall.h"

namespace base {

// Linux has no firewall that keeps a list of applications.
std::unique_ptr<FirewallProfile> FirewallProfile::Open() { return nullptr; }

}  // namespace base
