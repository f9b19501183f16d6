#include "base/net/name_lookup.h"

#include <future>
#include <mutex>
#include <utility>

#include "base/net/socket_address.h"
#include "base/thread/immortal.h"
#include "base/thread/thread.h"

namespace base {
namespace {

// Never stopped: a look-up may outlast any object, and the process too.
Thread& LookUpThread() {
  static Immortal<Thread> thread;
  static std::once_flag started;
  std::call_once(started, [] { thread->Start(); });
  return *thread;
}

}  // namespace

// What the look-up thread may know of its asker, which can go at any moment.
struct NameLookup::Link {
  explicit Link(NameLookup* owner) : owner(owner) {}

  std::mutex mutex;
  NameLookup* owner;  // Null once it is gone.
};

NameLookup::NameLookup(Thread* thread) : thread_(thread), link_(std::make_shared<Link>(this)) {}

NameLookup::~NameLookup() {
  // After this no answer can be posted, and the inbox withdraws those that were.
  const std::lock_guard lock(link_->mutex);
  link_->owner = nullptr;
}

bool NameLookup::LookUp(const std::string& name, std::function<void(uint32_t ip)> done) {
  if (pending_.size() >= kMaxPending) return false;
  const uint64_t id = next_id_++;
  pending_.emplace(id, std::move(done));
  LookUpThread().Post(nullptr, [link = link_, thread = thread_, name, id] {
    const uint32_t ip = SocketAddress::StringToIP(name, /*resolve=*/true);
    const std::lock_guard lock(link->mutex);
    if (NameLookup* owner = link->owner) {
      thread->Post(&owner->inbox_, [owner, id, ip] { owner->Answer(id, ip); });
    }
  });
  return true;
}

// Posted, not sent: a send would jump the queue of look-ups.
void NameLookup::Flush() {
  std::promise<void> reached;
  LookUpThread().Post(nullptr, [&reached] { reached.set_value(); });
  reached.get_future().wait();
}

void NameLookup::Answer(uint64_t id, uint32_t ip) {
  auto entry = pending_.extract(id);
  if (!entry.empty()) entry.mapped()(ip);
}

}  // namespace base
