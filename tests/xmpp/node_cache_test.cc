// What becomes of the memory of the tree nodes that a thread frees: a host's thread, which may drop
// the last of the library's trees as it destroys an object and then live for hours, keeps none of
// it.

#include "xmpp/node_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "xmpp/shared_stanza.h"
#include "xmpp/xml_element.h"
#include "xmpp/xmpp_thread.h"

namespace {

// The blocks of this program that the allocator has handed out and not had back.
std::atomic<int64_t> g_live_blocks = 0;

}  // namespace

void* operator new(size_t size) {
  void* const block = std::malloc(size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  ++g_live_blocks;
  return block;
}

void operator delete(void* block) noexcept {
  if (!block) return;
  --g_live_blocks;
  std::free(block);
}

void operator delete(void* block, size_t) noexcept { operator delete(block); }

namespace xmpp {
namespace {

// Elements with attributes and texts of assorted lengths, some of them shared: every kind and size
// of node there is, `count` elements in all.
struct Forest {
  std::vector<std::unique_ptr<XmlElement>> trees;
  std::vector<SharedStanza> shared;
};

Forest Grow(int count) {
  static const QName kItem{"jabber:client", "item"};
  static const QName kName{"", "name"};
  static const QName kJid{"", "jid"};
  Forest forest;
  for (int i = 0; i < count; ++i) {
    auto tree = std::make_unique<XmlElement>(kItem);
    tree->SetAttr(kName, std::string(i % 40, 'n')).SetAttr(kJid, "someone@example.org");
    tree->AddTextChild(kName, std::string(i % 60, 't'));
    tree->AddText("tail");
    if (i % 4 == 0) {
      forest.shared.emplace_back(std::move(tree));
    } else {
      forest.trees.push_back(std::move(tree));
    }
  }
  return forest;
}

TEST(NodeCacheTest, OnlyTheLibrarysOwnThreadsKeepTheNodesTheyFree) {
  // Names are interned as they are first used.
  std::thread([] { Grow(1); }).join();
  for (const int count : {100, 10'000}) {
    const int64_t before = g_live_blocks;
    Forest forest;
    int64_t kept_by_library = 0;
    std::thread([&] {
      const NodeCache::Keeping keeping;
      // A flood's stanzas, made and freed as they come, and then those that a host's thread drops.
      Grow(count);
      kept_by_library = g_live_blocks - before;
      forest = Grow(count);
    }).join();
    const int64_t grown = g_live_blocks - before;

    int64_t kept_by_host = 0;
    std::thread([&] {
      forest = {};
      // The thread lives on, as a host's does.
      kept_by_host = g_live_blocks - before;
    }).join();

    EXPECT_GE(kept_by_library, NodeCache::kKeptOfASize) << count;
    EXPECT_GT(grown, count) << count;
    // Its own state, which it frees as it ends.
    EXPECT_LE(kept_by_host, 2) << count;
    // The library's thread gave its shelves back as it ended.
    EXPECT_EQ(g_live_blocks, before) << count;
  }
}

// A stream's thread, which each network object has, and which a host may make and end by the
// hundred while it runs.
TEST(NodeCacheTest, AStreamsThreadGivesBackWhatItKeptAsItEnds) {
  // What the first thread of its kind and its names leave for the next.
  {
    XmppThread thread;
    thread.Start();
    thread.Invoke([] { Grow(1); });
  }
  const int64_t before = g_live_blocks;
  int64_t kept = 0;
  {
    XmppThread thread;
    thread.Start();
    thread.Invoke([&] {
      Grow(10'000);
      kept = g_live_blocks - before;
    });
  }
  EXPECT_GE(kept, NodeCache::kKeptOfASize);
  EXPECT_EQ(g_live_blocks, before);
}

}  // namespace
}  // namespace xmpp
