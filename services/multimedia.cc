#include "services/multimedia.h"

#include "base/thread/immortal.h"

namespace services {

CMultiMediaManage* CMultiMediaManage::Instance() {
  static base::Immortal<CMultiMediaManage> instance;
  return &*instance;
}

}  // namespace services
