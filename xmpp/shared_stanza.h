// A stanza shared by the engine's offer and the tasks that keep it, so that none needs a copy. The
// last holder to let go destroys it. Like the tree itself it belongs to one thread, the client's,
// and so counts its holders without atomics.

#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "xmpp/node_cache.h"
#include "xmpp/xml_element.h"

namespace xmpp {

class SharedStanza {
 public:
  SharedStanza() = default;
  explicit SharedStanza(std::unique_ptr<XmlElement> stanza)
      : block_(stanza ? new Block{std::move(stanza)} : nullptr) {}
  SharedStanza(const SharedStanza& other) : block_(other.block_) {
    if (block_) ++block_->holders;
  }
  SharedStanza(SharedStanza&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  SharedStanza& operator=(SharedStanza other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~SharedStanza() {
    if (block_ && --block_->holders == 0) delete block_;
  }

  const XmlElement* get() const { return block_ ? block_->stanza.get() : nullptr; }
  explicit operator bool() const { return block_ != nullptr; }

 private:
  struct Block {
    static void* operator new(size_t size) { return NodeCache::Take(size); }
    static void operator delete(void* block, size_t size) { NodeCache::Give(block, size); }

    std::unique_ptr<XmlElement> stanza;
    size_t holders = 1;
  };

  Block* block_ = nullptr;
};

}  // namespace xmpp
