#include "tests/lab/soak/journal.h"

#include <algorithm>

#include "tests/lab/lab.h"

namespace lab {

void Journal::Write(std::string_view topic, const std::string& text) {
  {
    const std::lock_guard lock(mutex_);
    entries_[topic].push_back(text);
    written_.notify_all();
  }
  if (hook_) hook_(topic, text);
}

void Journal::Clear() {
  const std::lock_guard lock(mutex_);
  for (auto& topic : entries_) topic.second = Entries();
}

std::vector<std::string> Journal::Texts(std::string_view topic) {
  const std::lock_guard lock(mutex_);
  return entries_[topic];
}

size_t Journal::Count(std::string_view topic) {
  const std::lock_guard lock(mutex_);
  return entries_[topic].size();
}

void Journal::Await(std::string_view topic, size_t count) {
  AwaitEntries(topic, [&](const Entries& entries) { return entries.size() >= count; });
}

void Journal::AwaitText(std::string_view topic, const std::string& text, size_t times) {
  // Newest first: a long topic has what is awaited at its end.
  AwaitEntries(topic, [&](const Entries& entries) {
    size_t found = 0;
    for (auto entry = entries.rbegin(); entry != entries.rend() && found < times; ++entry) {
      found += *entry == text;
    }
    return found >= times;
  });
}

void Journal::AwaitEntries(std::string_view topic,
                           const std::function<bool(const Entries&)>& enough) {
  std::unique_lock lock(mutex_);
  const Entries& awaited = entries_[topic];
  if (written_.wait_for(lock, kPatience, [&] { return enough(awaited); })) return;
  std::string seen;
  for (const auto& [other, entries] : entries_) {
    if (entries.empty()) continue;
    seen +=
        "\n  " + std::to_string(entries.size()) + " " + std::string(other) + " " + entries.back();
  }
  throw Error("waited in vain for " + std::string(topic) + "; the journal has:" + seen);
}

}  // namespace lab
