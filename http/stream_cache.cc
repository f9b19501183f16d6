#include "http/stream_cache.h"

#include <algorithm>
#include <utility>

namespace base {

std::unique_ptr<StreamInterface> StreamCache::RequestConnectedStream(const SocketAddress& remote,
                                                                     int* error) {
  const auto idle = std::find_if(cached_.begin(), cached_.end(),
                                 [&](const Entry& entry) { return entry.remote == remote; });
  if (error) *error = 0;
  std::unique_ptr<StreamInterface> stream =
      idle != cached_.end() ? Take(idle) : pool_->RequestConnectedStream(remote, error);
  if (stream) active_.insert_or_assign(stream.get(), remote);
  return stream;
}

void StreamCache::ReturnConnectedStream(std::unique_ptr<StreamInterface> stream) {
  const auto active = active_.extract(stream.get());
  if (!active || stream->GetState() == StreamState::kClosed) {
    return pool_->ReturnConnectedStream(std::move(stream));
  }
  stream->SignalEvent.Connect(this, &StreamCache::OnStreamEvent);
  cached_.push_front({active.mapped(), std::move(stream)});
}

void StreamCache::OnStreamEvent(StreamInterface* stream, int events, int /*error*/) {
  if (!(events & kStreamClose)) return;
  const auto entry = std::find_if(cached_.begin(), cached_.end(), [&](const Entry& cached) {
    return cached.stream.get() == stream;
  });
  if (entry != cached_.end()) pool_->ReturnConnectedStream(Take(entry));
}

std::unique_ptr<StreamInterface> StreamCache::Take(std::list<Entry>::iterator entry) {
  std::unique_ptr<StreamInterface> stream = std::move(entry->stream);
  cached_.erase(entry);
  stream->SignalEvent.Disconnect(this);
  return stream;
}

}  // namespace base
