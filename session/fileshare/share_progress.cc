#include "session/fileshare/share_progress.h"

#include <algorithm>
#include <utility>

#include "base/io/log.h"
#include "session/pseudotcp_channel.h"

namespace p2p {
namespace {

constexpr int kTickMs = 1000;
constexpr int kMinUpdateIntervalMs = 500;
constexpr uint64_t kMsPerSecond = 1000;

// A path that moves less than this in this time is worse than a relay.
constexpr int kStallMs = 30'000;
constexpr uint32_t kStallBytes = 61'440;

uint32_t Saturate(uint64_t value) {
  return static_cast<uint32_t>(std::min<uint64_t>(value, SIZE_UNKNOWN));
}

}  // namespace

ShareProgress::ShareProgress(base::MessageQueue* queue, const FileShareManifest* manifest)
    : manifest_(manifest), tick_(queue, [this] { OnTick(); }) {}

void ShareProgress::Start() { tick_.Start(kTickMs); }

void ShareProgress::Stop() {
  tick_.Stop();
  EndItem();
  Follow(nullptr);
}

void ShareProgress::Follow(std::shared_ptr<PseudoTcpChannel> channel) {
  DisconnectAll();
  channel_ = std::move(channel);
  counting_ = true;
  if (!counter()) return;
  counter()->SignalBytes.Connect(this, [this](uint32_t) { UpdateProgress(); });
  RestartCounter();
}

void ShareProgress::BeginItem(size_t index, uint32_t offset) {
  item_index_ = index;
  resume_offset_ = offset;
  start_tick_ = base::Time();
  counting_ = true;
  RestartCounter();
}

void ShareProgress::BeginEntry(const std::string& name) {
  entry_name_ = name;
  SignalNextEntry();
}

void ShareProgress::EndItem() {
  counting_ = false;
  resume_offset_ = 0;
  entry_name_.clear();
}

void ShareProgress::AddFinished(size_t index) {
  bytes_done_ += manifest_->item(index).counted_size();
}

bool ShareProgress::GetTotalSize(uint32_t* total) const {
  uint64_t sum = 0;
  bool known = true;
  for (const FileShareManifest::Item& item : manifest_->items()) {
    sum += item.counted_size();
    known = known && item.size != SIZE_UNKNOWN;
  }
  *total = Saturate(sum);
  return known && sum < SIZE_UNKNOWN;
}

bool ShareProgress::GetProgress(uint32_t* bytes) const {
  *bytes = bytes_done();
  const base::StreamCounter* const stream = counter();
  if (!stream || item_index_ >= manifest_->size()) return true;
  // The count includes the HTTP headers, and those of an archive, so the total may wrap.
  const uint32_t size = manifest_->item(item_index_).size;
  const uint64_t count = uint64_t{stream->base} + (stream->total - stream->base);
  *bytes = Saturate(bytes_done_ + std::min<uint64_t>(count, size));
  return size != SIZE_UNKNOWN;
}

std::string ShareProgress::GetCurrentName() const {
  if (!entry_name_.empty() || item_index_ >= manifest_->size()) return entry_name_;
  return manifest_->item(item_index_).name;
}

uint32_t ShareProgress::GetSpeed() const {
  const base::StreamCounter* const stream = counter();
  const int elapsed = stream ? base::TimeDiff(base::Time(), stream->start_tick) : 0;
  if (elapsed <= 0) return 0;
  return Saturate((stream->total - stream->base) * kMsPerSecond / elapsed);
}

uint32_t ShareProgress::bytes_done() const { return Saturate(bytes_done_); }

uint32_t ShareProgress::elapsed_ms() const {
  return start_tick_ ? base::TimeDiff(base::Time(), *start_tick_) : 0;
}

void ShareProgress::LogStart(size_t index, std::optional<uint64_t> offset) const {
  LOG_LIMITED(kError) << '[' << base::Time() << "]-" << manifest_->item(index).name
                      << " transfer start" << (offset ? std::to_string(*offset) : std::string());
}

void ShareProgress::LogCompletion(size_t index, const char* separator) const {
  const FileShareManifest::Item& item = manifest_->item(index);
  const uint32_t elapsed = std::max<uint32_t>(elapsed_ms(), 1);
  LOG_LIMITED(kError) << '[' << base::Time() << "]-" << item.name << ", size " << item.size
                      << ", transfer complete, cost " << elapsed << "ms" << separator
                      << "overall speed = "
                      << static_cast<double>(item.size * kMsPerSecond) / elapsed << "B/s";
}

base::StreamCounter* ShareProgress::counter() const {
  return counting_ && channel_ ? channel_->stream() : nullptr;
}

void ShareProgress::RestartCounter() {
  base::StreamCounter* const stream = counter();
  if (!stream) return;
  stream->total = resume_offset_;
  stream->base = resume_offset_;
  stream->start_tick = base::Time();
}

void ShareProgress::OnTick() {
  // First, so that a slot can stop it.
  tick_.Start(kTickMs);
  UpdateProgress();
}

void ShareProgress::UpdateProgress() {
  const uint32_t now = base::Time();
  if (last_update_tick_ && base::TimeDiff(now, *last_update_tick_) < kMinUpdateIntervalMs) return;
  last_update_tick_ = now;
  SignalUpdate();
  PreferRelayIfStalled();
}

void ShareProgress::PreferRelayIfStalled() {
  const base::StreamCounter* const stream = counter();
  if (relay_forced_ || !stream) return;
  if (base::TimeDiff(base::Time(), stream->start_tick) <= kStallMs) return;
  if (stream->total - stream->base >= kStallBytes) return;
  relay_forced_ = true;
  channel_->SetAllocationOrder(/*relay_first=*/true, /*force=*/true);
}

}  // namespace p2p
