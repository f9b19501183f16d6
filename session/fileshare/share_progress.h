// Keeps count of how far a transfer has come and how fast it moves, and looks for a better path
// when it hardly moves at all. The session owns it, on the signaling thread.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/thread/signal.h"
#include "base/thread/timer.h"
#include "session/fileshare/manifest.h"

namespace base {
class StreamCounter;
}

namespace p2p {

class PseudoTcpChannel;

class ShareProgress : public base::HasSlots {
 public:
  ShareProgress(base::MessageQueue* queue, const FileShareManifest* manifest);

  // Between these two, SignalUpdate also comes while nothing moves.
  void Start();
  void Stop();

  // Counts what passes through this channel from now on, for this item and the following ones.
  void Follow(std::shared_ptr<PseudoTcpChannel> channel);
  // `offset` bytes of the item are with the receiver already.
  void BeginItem(size_t index, uint32_t offset);
  void BeginEntry(const std::string& name);
  void EndItem();
  void AddFinished(size_t index);

  // False when a size is not known.
  bool GetTotalSize(uint32_t* total) const;
  bool GetProgress(uint32_t* bytes) const;
  // Of the entry of a folder that is under way, else of the item.
  std::string GetCurrentName() const;
  uint32_t GetSpeed() const;

  uint32_t bytes_done() const;
  // Since the latest item began; 0 before the first.
  uint32_t elapsed_ms() const;
  // The log's records of an item's start, where the server also tells where in it, and of its end.
  void LogStart(size_t index, std::optional<uint64_t> offset) const;
  void LogCompletion(size_t index, const char* separator) const;

  base::Signal<> SignalUpdate;
  base::Signal<> SignalNextEntry;

 private:
  base::StreamCounter* counter() const;
  void RestartCounter();
  void OnTick();
  void UpdateProgress();
  void PreferRelayIfStalled();

  const FileShareManifest* const manifest_;
  base::Timer tick_;
  std::shared_ptr<PseudoTcpChannel> channel_;
  bool counting_ = false;

  size_t item_index_ = 0;
  uint32_t resume_offset_ = 0;
  std::string entry_name_;
  uint64_t bytes_done_ = 0;
  std::optional<uint32_t> start_tick_;
  std::optional<uint32_t> last_update_tick_;
  bool relay_forced_ = false;
};

}  // namespace p2p
