#include "client/plugin.h"

#include "client/network.h"

namespace client {

bool CJPlugin::IsActive() const {
  return owner_ && owner_->GetState() == JState::kOnline && started_;
}

}  // namespace client
