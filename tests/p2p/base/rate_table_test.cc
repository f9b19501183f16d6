#include "p2p/base/rate_table.h"

#include <gtest/gtest.h>

#include "tests/support/fake_clock.h"

namespace p2p {
namespace {

TEST(RateTableTest, LimitsEachKeyWhateverTheTickCount) {
  for (const uint32_t start : {0U, 5000U, 0x9000'0000U, 0xFFFF'F000U}) {
    SCOPED_TRACE(start);
    test::FakeClock clock(start);
    RateTable table;
    for (int event = 0; event < 3; ++event) {
      EXPECT_TRUE(table.Allow("key", 3, 10));
      clock.Advance(100);
    }
    EXPECT_TRUE(table.Allow("other", 3, 10));
    clock.Advance(9699);
    EXPECT_FALSE(table.Allow("key", 100, 1));
    clock.Advance(1);
    EXPECT_TRUE(table.Allow("key", 3, 10));
    EXPECT_FALSE(table.Allow("key", 3, 10));
  }
}

TEST(RateTableTest, AForcedEventCountsThoughItIsRefused) {
  test::FakeClock clock;
  RateTable& table = RateTable::Instance();
  EXPECT_TRUE(table.Force("forced", 1, 10));
  clock.Advance(6000);
  EXPECT_FALSE(table.Force("forced", 1, 10));
  clock.Advance(6000);
  EXPECT_FALSE(table.Allow("forced", 1, 10));
}

}  // namespace
}  // namespace p2p
