/*
 * Looks up names beside GetCurrentProcessId: its own name gives back the same address, a neighbour
 * gives some address and an unknown name gives null.
 */
#include "base/io/shared_library.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace base {
namespace {

TEST(SharedLibraryTest, FindsAFunctionInTheLibraryThatHoldsAnother) {
  const auto known = reinterpret_cast<LibrarySymbol>(&GetCurrentProcessId);
  EXPECT_EQ(FindSymbolBeside(known, "GetCurrentProcessId"), known);
  EXPECT_NE(FindSymbolBeside(known, "GetCurrentThreadId"), nullptr);
  EXPECT_EQ(FindSymbolBeside(known, "no_such_function"), nullptr);
}

}  // namespace
}  // namespace base
