/*
 * Keeps one process-wide map of text attributes behind a mutex, created on first use and never
 * destroyed.
 */
#include "client/attributes.h"

#include <map>
#include <mutex>

#include "base/thread/immortal.h"

namespace client {
namespace {

struct AttributeMap {
  std::mutex mutex;
  std::map<std::string, std::string> values;
};

AttributeMap& Attributes() {
  static base::Immortal<AttributeMap> attributes;
  return *attributes;
}

}  // namespace

void AddAttribute(const std::string& key, const std::string& value) {
  const std::lock_guard lock(Attributes().mutex);
  Attributes().values.try_emplace(key, value);
}

std::optional<std::string> FindAttribute(const std::string& key) {
  const std::lock_guard lock(Attributes().mutex);
  const auto found = Attributes().values.find(key);
  if (found == Attributes().values.end()) return std::nullopt;
  // The value is copied while the lock is still held, so the caller shares nothing with the map.
  return found->second;
}

}  // namespace client
