// The records that cross the library's boundary, as a 32-bit Windows host lays them out.

#include <gtest/gtest.h>

#include <cstddef>

#include "vorkatel/vorkatel.h"

namespace {

TEST(LayoutTest, PublicRecordsKeepTheirSizes) {
  EXPECT_EQ(sizeof(void*), 4u);
  EXPECT_EQ(sizeof(tagJNetSettings), 1040u);
  EXPECT_EQ(sizeof(CProtocolInfo), 8u);
  EXPECT_EQ(sizeof(QueryFileEntry), 528u);
  EXPECT_EQ(sizeof(QueryDirEntry), 788u);
  EXPECT_EQ(sizeof(QueryPathNode), 272u);
  EXPECT_EQ(sizeof(QueryProbeItem), 1284u);
  EXPECT_EQ(offsetof(QueryRecord, listingRequest), 2324u);
  EXPECT_EQ(offsetof(QueryRecord, probeRequest), 4644u);
  EXPECT_EQ(offsetof(QueryRecord, probeAnswer), 6700u);
  EXPECT_EQ(sizeof(QueryRecord), 8760u);
}

}  // namespace
