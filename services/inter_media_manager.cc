#include "services/inter_media_manager.h"

namespace services {

IMultiMediaManage& CJInterMediaManager::FetchManager() {
  manager_ = available_;
  return *manager_;
}

bool CJInterMediaManager::OpenManager() {
  IMultiMediaManage& fetched = FetchManager();
  if (open_count_ == 0 && !fetched.Open()) {
    fetched.Close();
    return false;
  }
  ++open_count_;
  return true;
}

void CJInterMediaManager::CloseManager() {
  if (!manager_ || --open_count_ > 0) return;
  open_count_ = 0;
  manager_->Close();
}

}  // namespace services
