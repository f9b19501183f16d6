// The media core's hold on a multimedia manager, whose events it receives. The manager is out of
// reach until it has been fetched, and open while the host has opened it more often than closed it.
// It belongs to the network object's thread.

#pragma once

#include "services/multimedia.h"

namespace services {

class CJInterMediaManager : public IMediaEvent {
 protected:
  // Borrows the manager.
  explicit CJInterMediaManager(IMultiMediaManage* available) : available_(available) {}
  ~CJInterMediaManager() = default;

  IMultiMediaManage& FetchManager();
  void DropManager() { manager_ = nullptr; }
  // Null unless it has been fetched.
  IMultiMediaManage* manager() const { return manager_; }

  bool OpenManager();
  void CloseManager();

 private:
  IMultiMediaManage* const available_;
  IMultiMediaManage* manager_ = nullptr;
  int open_count_ = 0;
};

}  // namespace services
