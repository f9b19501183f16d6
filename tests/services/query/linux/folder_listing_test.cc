// Listings of files that need sparse storage, a set time or a time zone.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "services/query/listing_stanzas.h"
#include "tests/support/temp_folder.h"

namespace services {
namespace {

using testing::AllOf;
using testing::HasSubstr;

TEST(FolderListingTest, SizesAreWholeAndTimesAreThoseOfTheLocalClock) {
  const test::TempFolder root;
  const std::string file = root.Write("huge", "");
  std::filesystem::resize_file(file, 5'000'000'000);
  const utimbuf times{.actime = 1'000'000'000, .modtime = 1'000'000'000};
  ASSERT_EQ(utime(file.c_str(), &times), 0);
  QueryPathNode node{};
  root.Text().copy(node.path, kMaxListedPathSize);

  setenv("TZ", "EAST-2", /*replace=*/1);
  tzset();
  const std::string page = BuildListingPages("bob@x", {.paths = &node}).at(0).Str();
  unsetenv("TZ");
  tzset();

  EXPECT_THAT(page, AllOf(HasSubstr(R"(size="5000000000" objs="1")"),
                          HasSubstr(R"(<it path="huge" size="5000000000")"),
                          HasSubstr(R"(mtm="1000007200" type="F")")));
}

}  // namespace
}  // namespace services
