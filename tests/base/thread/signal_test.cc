#include "base/thread/signal.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

struct Listener : HasSlots {
  void OnText(const std::string& text) { heard += text; }
  std::string heard;
};

TEST(Signal, ConnectionEndsWithEitherSide) {
  auto signal = std::make_unique<Signal<const std::string&>>();
  auto early = std::make_unique<Listener>();
  Listener late;
  signal->Connect(early.get(), &Listener::OnText);
  signal->Connect(&late, &Listener::OnText);
  signal->Connect(&late, &Listener::OnText);

  early.reset();
  EXPECT_TRUE((*signal)("a"));
  EXPECT_EQ(late.heard, "aa");
  signal.reset();
}

TEST(Signal, SlotMayChangeConnectionsDuringDelivery) {
  Signal<> signal;
  HasSlots first, last;
  auto doomed = std::make_unique<HasSlots>();
  std::string order;
  signal.Connect(&first, [&] {
    signal.Disconnect(&first);
    doomed.reset();
    signal.Connect(&last, [&] { order += "new "; });
    order += "first ";
  });
  signal.Connect(doomed.get(), [&] { order += "doomed "; });
  signal.Connect(&last, [&] { order += "last "; });

  signal();
  signal();
  EXPECT_EQ(order, "first last last new ");
}

TEST(Signal, SlotMayDestroyTheSenderInANestedDelivery) {
  auto signal = std::make_unique<Signal<int>>();
  HasSlots receiver;
  signal->Connect(&receiver, [&](int depth) {
    if (depth == 0) {
      EXPECT_FALSE((*signal)(1));
    }
    signal.reset();
  });
  signal->Connect(&receiver, [](int) { ADD_FAILURE() << "called by a dead signal"; });

  EXPECT_FALSE((*signal)(0));
}

}  // namespace
}  // namespace base
