#include "base/io/check.h"

#include <gtest/gtest.h>

namespace {

#ifdef NDEBUG
TEST(CheckTest, AReleaseBuildNeverEvaluatesTheCondition) {
  int evaluated = 0;
  DCHECK(++evaluated == 0);
  EXPECT_EQ(evaluated, 0);
}
#else
TEST(CheckDeathTest, AFalseConditionIsNamedAndEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int evaluated = 0;
  DCHECK(++evaluated == 1);
  EXPECT_EQ(evaluated, 1);
  EXPECT_DEATH(DCHECK(evaluated == 2), "check failed: evaluated == 2");
}
#endif

}  // namespace
