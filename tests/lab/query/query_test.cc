// Remote queries between two processes, through a real server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/lab/peer_pair.h"
#include "tests/support/temp_folder.h"

namespace {

using lab::Words;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(RemoteQuery, ListsAFolderOfThePeerInPages) {
  test::TempFolder folder;
  Words expected;
  for (size_t size = 0; size < 120; ++size) {
    const std::string name = "gr\xC3\xBC\xC3\x9F & " + std::to_string(size);
    folder.Write(name, std::string(size, 'x'));
    expected.push_back(name + ":" + std::to_string(size));
  }
  lab::PeerPair pair(lab::Route::kDirect);

  const std::string id = pair.alice.Do({"list", pair.bob.jid(), folder.Text()});
  Words listed;
  for (const auto& [page, entries] : {std::pair("0", 50u), {"1", 50u}, {"2", 20u}}) {
    const Words names = pair.alice.Await({"page", id, page, "3"});
    EXPECT_EQ(names.size(), entries);
    listed.insert(listed.end(), names.begin(), names.end());
  }
  EXPECT_THAT(listed, testing::UnorderedElementsAreArray(expected));
}

TEST(RemoteQuery, CarriesMessagesUntilTheLogOutAndAgainAfterIt) {
  lab::PeerPair pair(lab::Route::kDirect);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(pair.alice.Do({"pipe", pair.bob.jid(), "<raw>"}), "ok");
    EXPECT_THAT(pair.bob.Await({"query", "7"}), ElementsAre("p", pair.alice.jid(), "<raw>"));
    const std::string id = pair.bob.Do({"ask-system", pair.alice.jid(), "os"});
    EXPECT_THAT(pair.bob.Await({"query", "15", id}),
                ElementsAre(pair.alice.jid(), HasSubstr(">fine<")));

    pair.alice.LogOut();
    EXPECT_EQ(pair.alice.Do({"pipe", pair.bob.jid(), "unsent"}), "refused");
    pair.alice.LogIn();
  }
}

}  // namespace
