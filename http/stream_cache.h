// A pool that keeps the streams of another pool while they are open, and hands them out again for
// the same address. It deletes those that it holds when it is destroyed.

#pragma once

#include <list>
#include <map>
#include <memory>

#include "base/net/socket_address.h"
#include "base/thread/signal.h"
#include "http/stream_pool.h"

namespace base {

class StreamCache : public StreamPool, public HasSlots {
 public:
  explicit StreamCache(StreamPool* pool) : pool_(pool) {}

  std::unique_ptr<StreamInterface> RequestConnectedStream(const SocketAddress& remote,
                                                          int* error) override;
  void ReturnConnectedStream(std::unique_ptr<StreamInterface> stream) override;

 private:
  struct Entry {
    SocketAddress remote;
    std::unique_ptr<StreamInterface> stream;
  };

  void OnStreamEvent(StreamInterface* stream, int events, int error);
  std::unique_ptr<StreamInterface> Take(std::list<Entry>::iterator entry);

  StreamPool* const pool_;
  std::map<const StreamInterface*, SocketAddress> active_;
  std::list<Entry> cached_;  // The one returned last comes first.
};

}  // namespace base
