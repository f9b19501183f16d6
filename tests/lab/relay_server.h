// The relay server on the public segment, on a thread of this process. It is ready when its
// constructor returns, and dies with its object.

#pragma once

#include <memory>

#include "base/thread/thread.h"
#include "tests/support/relay_server.h"

namespace lab {

class RelayServer {
 public:
  RelayServer();
  ~RelayServer();

  // For ConfigText, address and relayed_bytes.
  const test::RelayServer* operator->() const { return server_.get(); }

 private:
  base::Thread thread_;
  std::unique_ptr<test::RelayServer> server_;
};

}  // namespace lab
