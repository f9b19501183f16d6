/*
 * Checks that names looked up beside getpid are found in its library, with getppid at its real
 * address and an unknown name giving null.
 */
#include "base/io/shared_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace base {
namespace {

TEST(SharedLibraryTest, FindsAFunctionInTheLibraryThatHoldsAnother) {
  const auto known = reinterpret_cast<LibrarySymbol>(&getpid);
  EXPECT_EQ(FindSymbolBeside(known, "getpid"), known);
  EXPECT_EQ(FindSymbolBeside(known, "getppid"), reinterpret_cast<LibrarySymbol>(&getppid));
  EXPECT_EQ(FindSymbolBeside(known, "no_such_function"), nullptr);
}

}  // namespace
}  // namespace base
