// Whole transfers, from engine to engine.

#include <gmock/gmock.h>

#include <algorithm>

#include "base/io/filesystem.h"
#include "base/io/memory_stream.h"
#include "base/net/async_socket.h"
#include "base/text/ascii.h"
#include "http/url.h"
#include "p2p/base/candidate_xml.h"
#include "p2p/base/p2p_transport_channel.h"
#include "p2p/base/statistics.h"
#include "session/fileshare/fileshare_client.h"
#include "session/p2p_trans.h"
#include "session/session_message.h"
#include "tests/session/fileshare/transfer_fixture.h"
#include "tests/support/relay_server.h"
#include "xmpp/stanza_error.h"

namespace p2p {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

constexpr size_t kLarge = 1'000'000;

// Counts the stanzas that contain the text, not its occurrences: a stanza that has it twice counts
// once.
size_t Count(const std::vector<std::string>& stanzas, const std::string& text) {
  return std::count_if(stanzas.begin(), stanzas.end(), [&](const std::string& stanza) {
    return stanza.find(text) != std::string::npos;
  });
}

class FileTransferTest : public testing::Test, public TwoHosts, public base::HasSlots {
 protected:
  // Offers what the engine alone never would. The engine still takes the signals.
  void OfferManifest(FileShareManifest manifest) {
    // The cast relies on the engine having registered its own client for this namespace, so the
    // engine must have been started.
    auto* client =
        static_cast<FileShareSessionClient*>(alice.peer.manager()->GetClient(NS_FILE_SHARE));
    FileShareSession* const share = client->CreateFileShareSession();
    EXPECT_THAT(client->sessions(), Contains(share->session()));
    share->set_local_folder(alice.folder.Text());
    share->Share(bob.peer.jid(), std::move(manifest));
    // Long enough for the offer to reach Bob and for a refusal to come back, so callers may check
    // Alice's state right away.
    simulation.RunFor(100);
  }

  // A stanza of Bob's that his engine knows nothing of.
  void TellAlice(const std::string& type, const std::string& children = {}) {
    // The stanza is put straight into Alice's account, under the ids of her latest share, and is
    // handled before this returns. Type and children are inserted as they are, so a caller has to
    // pass markup that is already escaped.
    alice.peer.account().Receive("<iq type='set' id='x' from='" + bob.peer.jid().Str() +
                                 "'><session xmlns='" + NS_SESSION + "' type='" + type + "' id='" +
                                 alice.id.id + "' initiator='" + alice.id.initiator + "'>" +
                                 children + "</session></iq>");
  }
  static std::string Element(const std::string& name, const std::string& text = {}) {
    return "<" + name + " xmlns='" + NS_FILE_SHARE + "'>" + text + "</" + name + ">";
  }
};

TEST_F(FileTransferTest, AFileArrivesWithNotesProgressAndStatistics) {
  const test::CapturedLog records(base::LogSeverity::kError);
  // The name has a letter beyond ASCII, a space, a percent sign, a plus and a hash, which a URL
  // would misread unless they are escaped on the way out and restored on the way in.
  const std::string name = "\xC3\xA4 100%+#.bin";
  alice.folder.Write(name, Pattern(kLarge));
  Offer(name, "for you");
  EXPECT_EQ(bob.note, "for you");
  EXPECT_EQ(bob.id, alice.id);
  EXPECT_EQ(bob.engine->GetJid(bob.id), alice.peer.jid());
  EXPECT_TRUE(alice.engine->IsSender(alice.id));
  EXPECT_FALSE(bob.engine->IsSender(bob.id));
  EXPECT_THAT(bob.engine->GetManifest(bob.id)->items(),
              ElementsAre(FileShareManifest::Item{FileShareManifest::T_FILE, name, kLarge}));

  bob.engine->Accept(bob.id, bob.folder.Text(name), "", "thanks");
  // The second acceptance must change nothing: at the end the only path saved is the one given
  // first.
  bob.engine->Accept(bob.id, bob.folder.Text("twice"), "");
  ASSERT_TRUE(simulation.RunUntil([&] { return bob.progress.size() == 6; }));
  EXPECT_EQ(alice.note, "thanks");
  // The speed is the average since the start, not that of the last step. Fewer than 1'000'000
  // bytes are done here, so the product with 1000 still fits 32 bits.
  EXPECT_EQ(bob.progress.back().speed,
            bob.progress.back().done * 1000 / bob.share()->progress().elapsed_ms());
  uint32_t figure = 0;
  std::string current;
  EXPECT_TRUE(bob.engine->GetTotalSize(bob.id, &figure) && figure == kLarge);
  EXPECT_TRUE(bob.engine->GetProgress(bob.id, &figure) && figure > 0 && figure < kLarge);
  EXPECT_TRUE(bob.engine->GetCurrentItemName(bob.id, &current) && current == name);

  std::string record;
  bob.on_event = [&](const std::string& event) {
    // Read within the signal, so the record has to be complete by the time the final state is
    // announced.
    if (event == "end") record = p2pStatistics::Instance()->GetXml(bob.id);
  };
  ExpectDelivered();
  EXPECT_THAT(record, AllOf(HasSubstr(R"(fileSize="1000000")"), HasSubstr(R"(transSize="1000000")"),
                            HasSubstr("timeCost=")));
  EXPECT_THAT(bob.saved, ElementsAre(bob.folder.Text(name)));
  for (const ShareHost* host : {&alice, &bob}) {
    EXPECT_THAT(host->states, ElementsAre(FS_OFFER, FS_TRANSFER, FS_COMPLETE));
    // Progress is signalled now and then, not for each packet: a transfer of about five seconds
    // gives from 6 to 20 steps.
    EXPECT_THAT(host->progress.size(), AllOf(testing::Ge(6u), testing::Le(20u)));
    EXPECT_GT(host->progress.back().done, kLarge / 2);
  }
  // The records are matched to the character: one start record goes on with a 0 and another ends
  // its line, and the two speed phrases differ by a space.
  EXPECT_THAT(records.text(),
              AllOf(HasSubstr("]-" + name + " transfer start0"),
                    HasSubstr("]-" + name + " transfer start\n"),
                    HasSubstr("]-" + name + ", size 1000000, transfer complete, cost "),
                    HasSubstr("ms, overall speed = "), HasSubstr("ms,overall speed = ")));
  const std::vector<std::string> sent = bob.peer.account().TakeSent();
  // Success is told by a single complete element. The zem-cmd element carries a cancel and its
  // note, and must not appear here.
  EXPECT_EQ(Count(sent, "<complete "), 1u);
  EXPECT_EQ(Count(sent, "zem-cmd"), 0u);

  simulation.RunFor(1000);
  // The session goes soon after completion, but the share stays and can be asked until the host
  // stops it. Without a session a request for a stream is refused with -1.
  EXPECT_EQ(bob.share()->session(), nullptr);
  int error = 0;
  EXPECT_FALSE(bob.share()->RequestConnectedStream({}, &error));
  EXPECT_EQ(error, -1);
  bob.engine->Stop(bob.id);
  simulation.RunFor(0);
  EXPECT_EQ(bob.share(), nullptr);
  EXPECT_FALSE(bob.engine->GetTotalSize(bob.id, &figure));
}

TEST_F(FileTransferTest, AFolderArrivesOverALossyPath) {
  simulation.network().default_path().loss = 0.05;
  test::WriteTree(alice.folder.Text(), {{"d/", ""},
                                        {"d/empty/", ""},
                                        {"d/none", ""},
                                        {"d/\xE6\x96\x87/", ""},
                                        {"d/\xE6\x96\x87/a,b", Pattern(200'000)},
                                        {"d/f", "abc"}});
  Offer("d/");
  // The slash at the end of the offered path is not part of the name, and the size is the sum of
  // the files, 200'000 + 3.
  EXPECT_THAT(bob.share()->GetManifest()->items(),
              ElementsAre(FileShareManifest::Item{FileShareManifest::T_FOLDER, "d", 200'003}));
  // The empty name accepts into Bob's folder itself, where the item keeps the name it was offered
  // under.
  Accept("");
  ExpectDelivered();
  // The same entry has two names: the sender's signal counts from her shared folder, so it begins
  // with the item, while the receiver's counts from within the item.
  EXPECT_THAT(alice.entries, Contains("d/f"));
  EXPECT_THAT(bob.entries, Contains("f"));
}

TEST_F(FileTransferTest, LaterItemsShareTheChannelAndReportProgressToo) {
  FileShareManifest manifest;
  // The empty item in the middle moves no bytes, and must neither stall the sequence nor make the
  // last item open a channel of its own.
  for (const auto& [name, size] : {std::pair("first", kLarge), {"empty", 0}, {"last", kLarge}}) {
    alice.folder.Write(name, Pattern(size));
    manifest.AddFile(name, static_cast<uint32_t>(size));
  }
  OfferManifest(manifest);
  Accept("first");
  ExpectDelivered();
  EXPECT_EQ(Count(bob.peer.account().TakeSent(), "<channel "), 1u);
  for (const ShareHost* host : {&alice, &bob}) {
    EXPECT_THAT(host->progress, Contains(testing::Truly([](const ShareHost::Progress& step) {
                  // Progress adds up over the items: while the last one moves, the first one's
                  // 1'000'000 bytes are included, so a figure between 1'500'000 and 2'000'000
                  // shows that the count did not start again.
                  return step.name == "last" && step.speed > 0 && step.done > 3 * kLarge / 2 &&
                         step.done < 2 * kLarge;
                })));
  }
}

TEST_F(FileTransferTest, AnUnknownSizeGivesStatesButNoProgress) {
  alice.folder.Write("a", Pattern(kLarge));
  FileShareManifest manifest;
  // The size is withheld in the manifest although the file is there, so there is no total to
  // measure progress against. The transfer itself must still complete.
  manifest.AddFile("a", SIZE_UNKNOWN);
  OfferManifest(manifest);
  Accept("a");
  ExpectDelivered();
  EXPECT_THAT(alice.progress, IsEmpty());
  EXPECT_THAT(bob.progress, IsEmpty());
}

TEST(FileResumeTest, OnlyWhatIsMissingMovesAgain) {
  // One round resumes a single file, the other a folder that holds the same file. A file offered
  // by its path arrives under its last part, so the saved names differ.
  for (const std::string name : {"d/a", "d"}) {
    TwoHosts hosts;
    hosts.alice.folder.Write("d/a", Pattern(2 * kLarge));
    const std::string saved = name == "d" ? "d" : "a";
    hosts.Offer(name);
    hosts.Accept(saved);
    ASSERT_TRUE(hosts.simulation.RunUntil([&] {
      return !hosts.bob.progress.empty() && hosts.bob.progress.back().done > 3 * kLarge / 2;
    }));
    hosts.alice.engine->Stop(hosts.alice.id);
    hosts.simulation.RunFor(1000);
    EXPECT_EQ(hosts.bob.state(), FS_REMOTE_CANCEL);
    // Unfinished data stays away from the final name, so whoever finds that name finds a whole
    // item.
    EXPECT_FALSE(hosts.bob.folder.Exists(saved));

    const int64_t before = hosts.simulation.network().counters().bytes;
    hosts.Offer(name);
    // The path that Bob's first start signal named is where the partial data lies. Passing it to
    // the acceptance is what makes this a resume and not a new transfer.
    hosts.Accept(saved, hosts.bob.started.at(0));
    hosts.Finish();
    EXPECT_EQ(hosts.alice.state(), FS_COMPLETE);
    EXPECT_TRUE(hosts.bob.folder.Read(name == "d" ? "d/a" : "a") == Pattern(2 * kLarge));
    EXPECT_FALSE(base::Filesystem::FileExists(base::Pathname(hosts.bob.started[0])));
    // Of 2'000'000 bytes more than 1'500'000 had arrived, so fewer than 500'000 are missing. Even
    // with packet overhead the second round has to stay under 1'000'000, which a full transfer
    // could not.
    EXPECT_LT(hosts.simulation.network().counters().bytes - before, int64_t{kLarge});
  }
}

TEST(FileEndingTest, EachWayToEndReachesBothSides) {
  using Act = std::function<void(ShareHost&)>;
  // Each row is tried from both sides, with the item moving or merely offered. The note is what
  // the other side must hear, and forgotten says whether the acting engine has dropped the share a
  // second later. Stop gives its own host no final state, Shutdown keeps the share, and losing the
  // manager looks like a cancel by the peer even to the host it happens to.
  const struct {
    const char* name;
    bool moving;
    Act act;
    FileShareState own_state;  // The last that the acting host hears.
    const char* note;
    bool forgotten;
  } cases[] = {
      {"decline", false, [](auto& h) { h.engine->Decline(h.id, "no"); }, FS_LOCAL_CANCEL, "no",
       true},
      {"late decline", true, [](auto& h) { h.engine->Decline(h.id, "no"); }, FS_LOCAL_CANCEL, "no",
       true},
      {"early cancel", false, [](auto& h) { h.engine->Cancel(h.id, "oops"); }, FS_LOCAL_CANCEL,
       "oops", true},
      {"cancel", true, [](auto& h) { h.engine->Cancel(h.id); }, FS_LOCAL_CANCEL, "", true},
      {"noted cancel", true, [](auto& h) { h.engine->Cancel(h.id, "bye", 7); }, FS_LOCAL_CANCEL,
       "bye", true},
      {"stop", true, [](auto& h) { h.engine->Stop(h.id); }, FS_TRANSFER, "", true},
      {"close all", true, [](auto& h) { h.engine->CloseAll(); }, FS_LOCAL_CANCEL, "", true},
      {"shutdown", true, [](auto& h) { h.engine->Shutdown(); }, FS_LOCAL_CANCEL, "", false},
      {"no manager", true, [](auto& h) { h.peer.DestroyManager(); }, FS_REMOTE_CANCEL, "", false},
  };
  for (const auto& row : cases) {
    for (const bool by_sender : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (by_sender ? " by Alice" : " by Bob"));
      TwoHosts hosts;
      ShareHost& actor = by_sender ? hosts.alice : hosts.bob;
      const ShareHost& other = by_sender ? hosts.bob : hosts.alice;
      hosts.alice.folder.Write("a", Pattern(kLarge));
      // The offer has a note of its own, so a row with another one also shows that the ending's
      // note replaces it.
      row.moving ? hosts.Begin("a") : hosts.Offer("a", "the offer's note");
      row.act(actor);
      hosts.simulation.RunFor(1000);

      EXPECT_EQ(actor.state(), row.own_state);
      EXPECT_EQ(actor.share() == nullptr, row.forgotten);
      EXPECT_EQ(other.state(), FS_REMOTE_CANCEL);
      EXPECT_EQ(other.note, row.note);
      EXPECT_EQ(actor.error + other.error, FSE_NONE);
      // An offer that the receiver has not accepted goes with its end.
      EXPECT_EQ(other.share() == nullptr, by_sender && !row.moving);
      if (other.share()) {
        EXPECT_EQ(other.share()->session(), nullptr);
      }
      EXPECT_FALSE(hosts.bob.folder.Exists("a"));
    }
  }
}

TEST_F(FileTransferTest, AnOfferTimesOutButATransferDoesNot) {
  alice.folder.Write("a", Pattern(kLarge));
  Offer("a");
  // The limit lies between 179 and 181 seconds after the offer.
  simulation.RunFor(179'000);
  EXPECT_EQ(alice.state(), FS_OFFER);
  simulation.RunFor(2000);
  EXPECT_EQ(alice.state(), FS_LOCAL_CANCEL);
  EXPECT_TRUE(IsFinal(bob.state()));

  Offer("a");
  // Accepted a second before the limit, the transfer needs at least five more seconds, so it runs
  // past the moment when the offer would have ended.
  simulation.RunFor(179'000);
  Accept("a");
  ExpectDelivered();
}

TEST_F(FileTransferTest, AFileThatHasGoneOrChangedIsNotComplete) {
  // The offer promises the 10 bytes of the text written below. The empty entry leaves the file
  // deleted, and the other two replace it with 7 and 21 bytes. A longer file must fail too, and
  // must not arrive cut to the offered size.
  for (const char* now : {"", "shorter", "grown since the offer"}) {
    alice.folder.Write("a", "as offered");
    Offer("a");
    base::Filesystem::DeleteFile(alice.folder.Path("a"));
    if (*now) alice.folder.Write("a", now);
    Accept("a");
    Finish();
    EXPECT_EQ(bob.state(), FS_FAILURE) << now;
    EXPECT_EQ(alice.state(), FS_REMOTE_CANCEL) << now;
    EXPECT_FALSE(bob.folder.Exists("a"));
  }
}

TEST_F(FileTransferTest, AFileThatShrinksOnTheWayEndsBothSides) {
  alice.folder.Write("a", Pattern(3 * kLarge));
  Begin("a");
  base::FileStream shortened;
  // Opening for writing empties the file while Alice is still sending it, so she cannot supply the
  // length she has announced.
  if (!shortened.Open(alice.folder.Text("a"), "wb")) return;  // The platform keeps writers out.
  Finish();
  EXPECT_EQ(alice.error, FSE_HTTP);
  EXPECT_THAT(bob.saved, IsEmpty());
}

TEST(FileEndingTest, ServedIsNotSaved) {
  const std::function<void(TwoHosts&)> endings[] = {
      [](TwoHosts& hosts) { hosts.bob.engine->Cancel(hosts.bob.id); },
      [](TwoHosts& hosts) { hosts.bob.engine->Stop(hosts.bob.id); },
      [](TwoHosts& hosts) { hosts.bob.share()->session()->Terminate(); },
      [](TwoHosts& hosts) { hosts.Cut(); },
  };
  for (const auto& end : endings) {
    TwoHosts hosts;
    hosts.alice.folder.Write("a", Pattern(20'000));
    hosts.Offer("a");
    hosts.Accept("a");
    // Alice has handed out all 20'000 bytes, but Bob has not yet reported them saved. Whichever
    // way he ends at this point, she must not take it for success.
    ASSERT_TRUE(hosts.simulation.RunUntil(
        [&] { return hosts.alice.share()->progress().bytes_done() == 20'000; }));
    end(hosts);
    ASSERT_TRUE(hosts.simulation.RunUntil([&] { return IsFinal(hosts.alice.state()); },
                                          TwoHosts::kLongEnoughMs));
    EXPECT_EQ(hosts.alice.state(), FS_REMOTE_CANCEL);
    EXPECT_THAT(hosts.bob.saved, IsEmpty());
  }
}

TEST_F(FileTransferTest, ATerminateMeansCompleteOnlyWhenEveryItemWasServed) {
  alice.folder.Write("empty", "");
  Offer("empty");
  // Before the offer is accepted, a complete message must have no effect: the terminate after it
  // counts as a cancel, and its note is kept.
  TellAlice("info", Element("complete"));
  TellAlice("terminate", Element("u", "never accepted"));
  EXPECT_THAT(alice.states, ElementsAre(FS_OFFER, FS_REMOTE_CANCEL));
  EXPECT_EQ(alice.note, "never accepted");

  Offer("empty");
  Accept("empty");
  // The transfer has begun, but the empty file has not been served. Bytes cannot show this, since
  // 0 of 0 are done from the start: whether an item was served has to be known apart from the
  // count.
  ASSERT_TRUE(simulation.RunUntil([&] { return alice.state() == FS_TRANSFER; }));
  TellAlice("terminate");
  EXPECT_EQ(alice.state(), FS_REMOTE_CANCEL);

  alice.folder.Write("a", "abc");
  Offer("a");
  Accept("a");
  // Now all 3 bytes of the one item have been served, and the same bare terminate means success.
  ASSERT_TRUE(simulation.RunUntil([&] { return alice.share()->progress().bytes_done() == 3; }));
  TellAlice("terminate");
  EXPECT_EQ(alice.state(), FS_COMPLETE);
}

TEST_F(FileTransferTest, NothingChangesAfterComplete) {
  alice.folder.Write("a", Pattern(kLarge));
  Begin("a");
  // Complete and cancel arrive in one stanza, and the first of them settles the state. Alice
  // believes it although most of the file has not been sent, and the later terminate and its note
  // change nothing either.
  TellAlice("info", Element("complete") + Element("zem-cmd", "too late"));
  TellAlice("terminate", Element("u", "too late"));
  EXPECT_THAT(alice.states, ElementsAre(FS_OFFER, FS_TRANSFER, FS_COMPLETE));
  EXPECT_EQ(alice.share()->note(), "");
}

// The receiver tells the sender which entries are missing, in names of the sender's own choosing,
// which escaping swells up to five times: a server ends the stream of whoever sends too much.
TEST_F(FileTransferTest, TheSenderHearsWhatIsLeftOutWithinWhatAStanzaMayRepeat) {
  constexpr size_t kTarMaxPath = 255;
  // That makes 101 files, one more than the 100 paths that Bob's note lists.
  for (int i = 0; i <= 100; ++i) {
    // A folder whose path the archive can hold, and a file in it whose path it cannot.
    std::string parent = std::to_string(i);
    // The parent gets 255 - 2 - 1 = 252 characters, so with the offered folder in front and a
    // slash behind its path is exactly 255 long. The file adds another 255 and cannot fit.
    parent.resize(kTarMaxPath - std::string_view("&/").size() - 1, '&');
    alice.folder.Write("&/" + parent + "/" + std::string(255, '&'), "1");
  }
  Offer("&");
  Accept("&");
  Finish();
  EXPECT_EQ(bob.state(), FS_FAILURE);
  EXPECT_EQ(alice.state(), FS_REMOTE_CANCEL);
  const std::vector<std::string> lines = base::SplitString(bob.note, "\n");
  // One line to begin with, 100 paths, and the dots that stand for the file beyond the hundredth.
  ASSERT_EQ(lines.size(), 1 + 100 + 1u);
  EXPECT_EQ(lines.back(), "...");

  size_t cancels = 0;
  for (const std::string& stanza : bob.peer.account().TakeSent()) {
    const size_t start = stanza.find("<zem-cmd ");
    if (start == std::string::npos) continue;
    ++cancels;
    const size_t text = stanza.find('>', start) + 1;
    // The text is measured between the tags as it was sent, so each ampersand counts with all five
    // bytes of its escaped form.
    EXPECT_LE(stanza.find("</zem-cmd>", text) - text, xmpp::kMaxEchoBytes);
  }
  EXPECT_EQ(cancels, 1u);
  // As many paths as fit, and a sign that more are missing.
  const std::vector<std::string> heard = base::SplitString(alice.note, "\n");
  // The first line and the dots alone would say nothing, so at least one path has to get through.
  ASSERT_GT(heard.size(), 2u);
  EXPECT_EQ(heard.back(), "...");
  // Apart from the dots, what Alice hears is the beginning of Bob's list in whole lines: a path is
  // not cut in the middle.
  EXPECT_TRUE(std::equal(heard.begin(), heard.end() - 1, lines.begin()));
}

TEST_F(FileTransferTest, ALostPathEndsBothSidesWithAnError) {
  alice.folder.Write("a", Pattern(3 * kLarge));
  Begin("a");
  Cut();
  Finish();
  EXPECT_NE(alice.state(), FS_COMPLETE);
  EXPECT_NE(bob.state(), FS_COMPLETE);
  // Which side notices the loss first is left open, so it is enough that one of them reports an
  // error.
  EXPECT_NE(alice.error + bob.error, FSE_NONE);
}

TEST(FileEndingTest, WheneverOneSideVanishesTheOtherComesToAnEnd) {
  for (const bool sender_vanishes : {true, false}) {
    // The bytes alone need half a second at the fixture's rate, so the first moments fall before
    // the data is through, some of them while the offer is still being answered. The later ones
    // reach into the end of the transfer and the farewell after it.
    for (const int moment : {0, 15, 35, 500, 1600, 1900, 2100}) {
      SCOPED_TRACE(testing::Message() << sender_vanishes << " after " << moment << " ms");
      TwoHosts hosts;
      hosts.alice.folder.Write("a", Pattern(100'000));
      hosts.Offer("a");
      hosts.Accept("a");
      hosts.simulation.RunFor(moment);
      hosts.Cut();
      (sender_vanishes ? hosts.alice : hosts.bob).peer.account().FallSilent();
      // With both the path and the account gone, nothing can tell the remaining side what
      // happened: its own time limits have to end the share. The silent side has to come to an end
      // as well.
      hosts.Finish();
    }
  }
}

// Without a channel there is no path whose loss would be noticed.
TEST_F(FileTransferTest, ASenderThatIsLeftWithoutAChannelGivesUp) {
  alice.folder.Write("a", Pattern(kLarge));
  Offer("a");
  simulation.RunFor(1000);
  bob.peer.account().FallSilent();
  // Alice hears an acceptance that Bob did not give. She enters the transfer and waits for a
  // channel that nobody will announce, so only a time limit of her own can end it.
  TellAlice("accept", "<description xmlns='" + std::string(NS_FILE_SHARE) + "'/>");
  ASSERT_EQ(alice.state(), FS_TRANSFER);
  Finish();
  EXPECT_EQ(alice.error, FSE_TIMEOUT);
}

TEST_F(FileTransferTest, ASenderWhoseChannelDiesWithItsReceiverGivesUp) {
  alice.folder.Write("a", Pattern(3 * kLarge));
  Begin("a");
  // As when pseudo-TCP gives up on a closed window, long before the path is missed.
  Session* const session = alice.share()->session();
  session->ChannelGone(session, "private-1");
  Cut();
  // Bob can now neither open another channel nor send a cancel, so Alice has to end the share by
  // herself.
  bob.peer.account().FallSilent();
  Finish();
  EXPECT_EQ(alice.state(), FS_REMOTE_CANCEL);
}

TEST_F(FileTransferTest, AChannelThatThePeerDoesNotKnowFailsTheItem) {
  alice.folder.Write("a", Pattern(kLarge));
  Begin("a");
  Session* const session = bob.share()->session();
  // Reported for a name that the session does not have, this must do no harm. The next line names
  // the channel that the item is really using, and that fails the item for Bob and cancels it for
  // Alice.
  session->ChannelGone(session, "unknown");
  session->ChannelGone(session, "private-1");
  simulation.RunFor(100);
  EXPECT_EQ(bob.state(), FS_FAILURE);
  EXPECT_EQ(bob.error, FSE_HTTP);
  EXPECT_EQ(alice.state(), FS_REMOTE_CANCEL);
}

// Each channel costs a transport, its ports and their sockets.
TEST_F(FileTransferTest, ThePeerOpensChannelsOnlyDuringTheTransferAndFewAtATime) {
  const auto open_channels = [&](const std::string& prefix) {
    int count = 0;
    for (int number = 0; number < 50; ++number) {
      // Adds one for each name that has a channel. The prefix keeps the two batches apart, and the
      // numbers must cover the same range as in announce.
      count += alice.share()->session()->GetChannel(prefix + std::to_string(number)) != nullptr;
    }
    return count;
  };
  const auto announce = [&](const std::string& prefix) {
    std::string channels;
    for (int number = 0; number < 50; ++number) {
      channels += "<channel xmlns='" + std::string(NS_FILE_SHARE) + "' name='" + prefix +
                  std::to_string(number) + "'/>";
    }
    TellAlice("info", channels);
    simulation.RunFor(0);
  };
  alice.folder.Write("a", Pattern(kLarge));
  Offer("a");
  // Alice knows the session, but before the acceptance she must not open anything for it.
  announce("early-");
  EXPECT_EQ(open_channels("early-"), 0);

  Accept("a");
  ASSERT_TRUE(simulation.RunUntil([&] { return !bob.progress.empty(); }));
  announce("more-");
  // At least one has to open, or the upper limit would prove nothing. Of the 50 announced in one
  // stanza no more than 8 may, and the item already moving must still arrive.
  EXPECT_GT(open_channels("more-"), 0);
  EXPECT_LE(open_channels("more-"), 8);
  ExpectDelivered();
}

// Each candidate of a newer generation makes those before it give way, but not their connections,
// and one that the peer prefers to the path in use is not pruned.
TEST_F(FileTransferTest, ThePeersCandidatesOfEverNewerGenerationsHoldFewConnections) {
  alice.folder.Write("a", Pattern(kLarge));
  Begin("a");
  std::string candidates;
  for (uint32_t generation = 1; generation <= 1'000; ++generation) {
    candidates += WriteCandidate({.name = "private-1",
                                  .protocol = "udp",
                                  .address = {"192.0.2.1", static_cast<int>(2000 + generation)},
                                  .preference = 2,
                                  .username = "PeerPeerPeerPeer",
                                  .type = "local",
                                  .generation = generation})
                      ->Str();
  }
  TellAlice("transport-info",
            "<transport xmlns='" + std::string(NS_P2P) + "'>" + candidates + "</transport>");
  simulation.RunFor(1'000);
  const auto* channel =
      static_cast<P2PTransportChannel*>(alice.share()->session()->GetChannelImpl("private-1"));
  ASSERT_NE(channel, nullptr);
  EXPECT_LE(channel->connections().size(), 256u);
}

// Our candidates name the channel, escaped: a quotation mark that the peer sent as one byte goes
// out as six, and a server ends the stream of whoever sends too much.
TEST_F(FileTransferTest, AChannelIsOpenedOnlyUnderANameThatWeMayRepeat) {
  alice.folder.Write("a", Pattern(kLarge));
  Begin("a");
  // Drops what Alice has sent so far, so that the loop below sees only the stanzas that follow the
  // announcement.
  alice.peer.account().TakeSent();
  const std::string name(20'000, '"');
  // The attribute stands in single quotation marks, so the 20'000 double ones inside are valid as
  // they are. Escaped they would take 120'000 bytes.
  const std::string announcement =
      "<channel xmlns='" + std::string(NS_FILE_SHARE) + "' name='" + name + "'/>";
  TellAlice("info", announcement);
  simulation.RunFor(1'000);
  EXPECT_EQ(alice.share()->session()->GetChannel(name), nullptr);
  for (const std::string& stanza : alice.peer.account().TakeSent()) {
    // A stanza that repeated the name would be longer than the announcement even without escaping,
    // so a shorter one cannot contain it.
    EXPECT_LT(stanza.size(), announcement.size()) << stanza.substr(0, 200);
  }
  ExpectDelivered();
}

TEST_F(FileTransferTest, SessionErrorsAreReported) {
  alice.folder.Write("a", "abc");
  // Only the path is cut, so offer and acceptance still arrive and it is the connection that times
  // out, on whichever side notices first.
  Cut();
  Offer("a");
  Accept("a");
  Finish();
  EXPECT_TRUE(alice.error == FSE_TIMEOUT || bob.error == FSE_TIMEOUT);

  // Nobody has this account, so the offer itself is answered with an error, which is reported as
  // something other than a timeout.
  alice.engine->AddShare(xmpp::Jid("nobody@example.org/x"), alice.folder.Text("a"));
  ASSERT_TRUE(simulation.RunUntil([&] { return IsFinal(alice.state()); }, kLongEnoughMs));
  EXPECT_EQ(alice.error, FSE_RESPONSE);
}

TEST(FileStallTest, AStalledChannelTriesTheRelayOnceAndSurvivesWithoutOne) {
  for (const bool has_relay : {true, false}) {
    SCOPED_TRACE(has_relay);
    TwoHosts hosts;
    const test::RelayServer relay(hosts.simulation.thread(), test::IP("10.0.0.9"));
    // The relay runs in both rounds, but only in one of them do the hosts know of it. Without it
    // Bob's list is just as empty as Alice's.
    if (has_relay) hosts.alice.peer.relays().servers = {relay.ConfigText({Protocol::kUdp})};
    hosts.bob.peer.relays().servers = hosts.alice.peer.relays().servers;
    // Checks get through, so the path counts as good; data does not.
    hosts.simulation.network().set_filter(
        [](const auto& packet) { return packet.data.size() < 200; });
    hosts.alice.folder.Write("a", Pattern(kLarge));
    hosts.Offer("a");
    hosts.Accept("a");
    const auto candidates_within = [&](int ms) {
      hosts.simulation.RunFor(ms);
      return Count(hosts.bob.peer.account().TakeSent(), "<candidate ");
    };
    // TakeSent empties the list, so each window counts only its own stanzas. The windows end 20,
    // 29, 70 and 100 seconds after the acceptance. Candidates in the third show the new attempt
    // that the stall set off, and none in the last that it is not made again and again.
    EXPECT_GT(candidates_within(20'000), 0u);
    EXPECT_EQ(candidates_within(9000), 0u);
    EXPECT_GT(candidates_within(41'000), 0u);
    EXPECT_EQ(candidates_within(30'000), 0u);
    hosts.simulation.network().set_filter(nullptr);
    hosts.ExpectDelivered();
    // All the data goes through the relay exactly when there is one. Without it, the old path has
    // to have survived the stall and carry the file once packets of 200 bytes and more get through
    // again.
    EXPECT_EQ(relay.relayed_bytes() > kLarge, has_relay);
  }
}

TEST_F(FileTransferTest, AnEmptyOrUnsafeOfferIsCancelledUnseen) {
  for (const char* name : {"", ".", "..", "../a", "a/b", "a\\b", "/a"}) {
    FileShareManifest manifest;
    // The harmless file comes first to show that one bad name refuses the whole offer, not just
    // its own item. The empty name goes without it, which leaves an offer with nothing to take.
    if (*name) manifest.AddFile("harmless", 1);
    manifest.AddFolder(name, 1);
    OfferManifest(manifest);
    EXPECT_EQ(alice.state(), FS_REMOTE_CANCEL) << name;
    EXPECT_EQ(bob.engine->FindShareSession(alice.id), nullptr) << name;
  }
  // Bob's host has heard of none of them, not even as an offer that ended.
  EXPECT_THAT(bob.states, IsEmpty());
}

// An offer waits for the host with its manifest, several times over.
TEST_F(FileTransferTest, AnOfferTooLargeToKeepIsCancelledUnseen) {
  const auto manifest_of = [](size_t items, size_t name_size) {
    FileShareManifest manifest;
    for (size_t index = 0; index < items; ++index) {
      std::string name = std::to_string(index);
      // The index comes first and the rest is filled up, so the names differ although all have the
      // same length.
      manifest.AddFile(name.append(name_size - name.size(), '_'), 1);
    }
    return manifest;
  };
  const struct {
    size_t items, name_size;
    bool heard;
  } cases[] = {
      {1'024, 64, true},
      {1'025, 8, false},
      {64, 1'024, true},
      {65, 1'024, false},
  };
  for (const auto& [items, name_size, heard] : cases) {
    SCOPED_TRACE(testing::Message() << items << " items of " << name_size << " bytes");
    bob.states.clear();
    OfferManifest(manifest_of(items, name_size));
    EXPECT_EQ(alice.state(), heard ? FS_OFFER : FS_REMOTE_CANCEL);
    EXPECT_EQ(bob.states.empty(), !heard);
    EXPECT_EQ(bob.engine->FindShareSession(alice.id) != nullptr, heard);
    // Withdrawn so that it is not still waiting at Bob's when the next row is tried.
    alice.engine->Cancel(alice.id);
    simulation.RunFor(100);
  }
}

// However many offers a stranger sends, only a few wait for the host; and one that ends before the
// host has answered it leaves nothing behind, since nobody would stop it.
TEST_F(FileTransferTest, AStrangersOffersWaitFewAtATimeAndLeaveNothingWhenTheyEnd) {
  const std::string mallory = "mallory@example.org/x";
  FileShareDescription offer;
  offer.manifest.AddFile("tiny", 1);
  offer.supports_http = true;
  const std::string description = WriteShareDescription(offer).Str();
  const auto offer_from_mallory = [&](int number) {
    bob.peer.account().Receive("<iq type='set' id='o" + std::to_string(number) + "' from='" +
                               mallory + "'><session xmlns='" + NS_SESSION +
                               "' type='initiate' id='" + std::to_string(number) + "' initiator='" +
                               mallory + "'>" + description + "<transport xmlns='" + NS_P2P +
                               "'/></session></iq>");
  };
  const auto held = [&](int first, int last) {
    int count = 0;
    for (int number = first; number <= last; ++number) {
      // A share is found by its id together with its initiator, so Bob's engine can be asked about
      // offers that it never signalled to the host.
      count += bob.engine->FindShareSession({std::to_string(number), mallory}) != nullptr;
    }
    return count;
  };
  int offers = 0;
  int ends = 0;
  bob.on_event = [&](const std::string& event) {
    offers += event == "offer";
    ends += event == "end";
  };

  for (int number = 1; number <= 2'000; ++number) offer_from_mallory(number);
  simulation.RunFor(1'000);
  EXPECT_EQ(offers, 8);
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(held(1, 2'000), 8);
  // Each offer beyond the eight is answered with a terminate, 1'992 in all, and none of them shows
  // up in the host's counts.
  EXPECT_EQ(Count(bob.peer.account().TakeSent(), "type=\"terminate\""), 2'000u - 8);

  // They time out unanswered, and make room for more.
  simulation.RunFor(180'000);
  EXPECT_EQ(ends, 8);
  EXPECT_EQ(held(1, 2'000), 0);
  for (int number = 2'001; number <= 2'002; ++number) offer_from_mallory(number);
  // Signalled while the stanza is being received, without any time passing: the 8 from before and
  // 2 new ones.
  EXPECT_EQ(offers, 10);

  // Withdrawn ones go too; an accepted one stays until the host stops it.
  bob.peer.account().Receive("<iq type='set' id='t' from='" + mallory + "'><session xmlns='" +
                             NS_SESSION + "' type='terminate' id='2001' initiator='" + mallory +
                             "'/></iq>");
  bob.engine->Accept({"2002", mallory}, bob.folder.Text("tiny"), "");
  simulation.RunFor(1'000);
  // The eight that timed out and the withdrawn one. The accepted offer has not ended, so it is the
  // one still held.
  EXPECT_EQ(ends, 9);
  EXPECT_EQ(held(2'001, 2'002), 1);
  bob.engine->Cancel({"2002", mallory});
  simulation.RunFor(1'000);
  EXPECT_EQ(held(2'001, 2'002), 0);
}

TEST_F(FileTransferTest, WhatCannotBeOfferedIsRefused) {
  const std::string path = alice.folder.Write("a", "abc");
  // No recipient, no path and an engine that has been shut down each refuse the offer before any
  // state is signalled.
  EXPECT_FALSE(alice.engine->AddShare(xmpp::Jid(), path));
  EXPECT_FALSE(alice.engine->AddShare(bob.peer.jid(), ""));
  alice.engine->Shutdown();
  EXPECT_FALSE(alice.engine->AddShare(bob.peer.jid(), path));
  EXPECT_THAT(alice.states, IsEmpty());

  // A shutdown is not final: the same engine can be started again and then works as before.
  alice.engine->Startup(alice.peer.jid(), alice.peer.manager());
  Offer("a");
  Accept("a");
  ExpectDelivered();
}

TEST_F(FileTransferTest, AnOfferMayBeAcceptedBeforeTheTransportIsChosen) {
  alice.folder.Write("a", Pattern(100'000));
  bob.on_event = [&](const std::string& event) {
    if (event != "offer") return;
    // No folder is chosen for an offer before it is accepted.
    EXPECT_EQ(bob.share()->local_folder(), "");
    // The share's own Accept takes no path, so the folder has to be set first. All this happens
    // within the offer signal, before the connection has settled on a transport.
    bob.share()->set_local_folder(bob.folder.Text());
    bob.share()->Accept();
  };
  Offer("a");
  ExpectDelivered();
}

TEST(FileReentryTest, AHostMayDoAnythingFromAnySignal) {
  const std::function<void(ShareHost&)> acts[] = {
      [](ShareHost& host) { host.engine->Cancel(host.id, "note"); },
      [](ShareHost& host) { host.engine->Stop(host.id); },
      [](ShareHost& host) { host.engine->CloseAll(); },
      [](ShareHost& host) { host.engine->Startup(host.peer.jid(), host.peer.manager()); },
      [](ShareHost& host) {
        // The slots have to go first: reset empties the pointer before it deletes the engine, and
        // a state signalled on the way out would look up its share through that empty pointer.
        host.DisconnectAll();
        host.engine.reset();
      },
  };
  for (const auto& act : acts) {
    for (const std::string when :
         {"offer", "transfer", "start", "progress", "entry", "done", "end"}) {
      for (const bool by_sender : {true, false}) {
        SCOPED_TRACE(std::to_string(&act - acts) + when + (by_sender ? " Alice" : " Bob"));
        TwoHosts hosts;
        ShareHost& actor = by_sender ? hosts.alice : hosts.bob;
        const ShareHost& other = by_sender ? hosts.bob : hosts.alice;
        bool acted = false;
        actor.on_event = [&](const std::string& event) {
          // The name is compared first, so other events leave the flag alone. The flag is set
          // before the act runs, which keeps an act from being repeated when it sets off the same
          // event again.
          if (event == when && !std::exchange(acted, true)) act(actor);
        };
        hosts.alice.folder.Write("d/a", Pattern(30'000));
        hosts.Offer("d");
        // The act may have destroyed Bob's engine during the offer already.
        if (hosts.bob.engine) hosts.Accept("d");
        hosts.simulation.RunFor(10'000);

        // Start and done are signalled to the receiver only, so in those two rounds Alice does
        // nothing and the transfer simply completes.
        EXPECT_EQ(acted, !by_sender || (when != "start" && when != "done"));
        EXPECT_TRUE(IsFinal(other.state()));
        // However the two were interrupted, Alice may hear of success only if the file is really
        // in Bob's folder.
        EXPECT_TRUE(hosts.alice.state() != FS_COMPLETE || hosts.bob.folder.Exists("d/a"));
        EXPECT_EQ(actor.peer.manager()->GetSession(actor.id), nullptr);
      }
    }
  }
}

TEST(FileEngineTest, TheProcessEngineWorksThroughTheFrontEnd) {
  const test::CapturedLog log;
  const test::TempFolder folder;
  const xmpp::Jid alice("alice@example.org/home");
  const xmpp::Jid bob("bob@example.org/work");
  EXPECT_EQ(FileTrans::Existing(), nullptr);
  FileTrans* const engine = FileTrans::Instance();
  // The engine can exist before the peer-to-peer layer does, but it refuses to start and to take
  // offers until that layer has been created below.
  EXPECT_FALSE(engine->Startup(alice));
  EXPECT_FALSE(engine->AddShare(bob, folder.Write("a", "abc")));

  base::Thread signaling;
  signaling.Start();
  P2pTrans::Create(&signaling, nullptr);
  // Filled on the signaling thread and read here only after both Destroy calls, so it needs no
  // lock.
  std::vector<FileShareState> states;
  base::HasSlots host;
  engine->SignalShareState.Connect(&host, [&](const SessionID&, FileShareState state, int) {
    EXPECT_TRUE(signaling.IsCurrent());
    // This has to hold for the last signal too, which comes out of Destroy: the engine can still
    // be reached while it reports the cancel.
    EXPECT_EQ(FileTrans::Existing(), engine);
    states.push_back(state);
  });
  EXPECT_TRUE(engine->Startup(alice));
  const std::optional<SessionID> id = engine->AddShare(bob, folder.Text("a"));
  EXPECT_EQ(engine->GetJid(id.value_or(SessionID())), bob);
  // The engine goes before the layer it works on, and ends the open offer as cancelled by this
  // side.
  FileTrans::Destroy();
  P2pTrans::Destroy();
  EXPECT_EQ(FileTrans::Existing(), nullptr);
  EXPECT_THAT(states, ElementsAre(FS_OFFER, FS_LOCAL_CANCEL));
}

// A program on the same machine.
class LocalClient : public base::HasSlots {
 public:
  LocalClient(test::Simulation& simulation, const std::string& text, const char* from = "127.0.0.1")
      : socket_(simulation.network().CreateAsyncSocket(base::SocketType::kStream)) {
    const base::Url url(text);
    EXPECT_EQ(url.host, "127.0.0.1");
    // The URL is captured by value, since the connection comes about after the constructor has
    // returned. The request goes out only then.
    socket_->SignalConnectEvent.Connect(this, [this, url](auto*) {
      const std::string request = "GET " + url.full_path() + " HTTP/1.1\r\n\r\n";
      socket_->Send(request.data(), request.size());
    });
    socket_->SignalReadEvent.Connect(this, [this](auto*) {
      char buffer[4096];
      // Reads until nothing is left, since one event may stand for more than a buffer holds. The
      // answer grows over several events.
      for (int count; (count = socket_->Recv(buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, count);
      }
    });
    // The address bound here is what the server sees as the caller's, which lets a test come from
    // somewhere other than 127.0.0.1.
    socket_->Bind(base::SocketAddress(test::IP(from), 0));
    socket_->Connect(base::SocketAddress(test::IP(url.host), url.port));
  }

  std::string answer;

 private:
  std::unique_ptr<base::AsyncSocket> socket_;
};

class LocalAccessTest : public FileTransferTest {
 protected:
  LocalAccessTest() {
    FileShareManifest manifest;
    // The order gives the indexes that the tests use: 0 is the plain file and 1 the image. The big
    // file keeps the transfer busy for at least five seconds, while local programs ask for the
    // small one.
    manifest.AddFile("big", kLarge);
    manifest.AddImage("image", 6, 16, 16);
    alice.folder.Write("big", Pattern(kLarge));
    alice.folder.Write("image", "pixels");
    OfferManifest(manifest);
    Accept("big");
    simulation.RunFor(100);
  }

  std::string url_;
};

TEST_F(LocalAccessTest, TheSenderHasFilesAndServesPreviewsToThisMachineOnly) {
  FileShareSession& share = *alice.share();
  // Index 2 is past the two items, and item 0 is no image: neither gives a URL.
  EXPECT_FALSE(share.GetItemUrl(2, &url_));
  EXPECT_FALSE(share.GetImageUrl(0, 20, 30, &url_));
  ASSERT_TRUE(share.GetItemUrl(1, &url_));
  // The sender has the file herself, so her URL leads straight to it. The receiver gets one that
  // goes through his local server as long as the item is missing.
  EXPECT_EQ(url_, alice.folder.Path("image").url());

  share.SignalResampleImage.Connect(this, [&](auto&, int width, int height, auto* request) {
    const std::string image = std::to_string(width) + "x" + std::to_string(height);
    share.ResampleComplete(std::make_unique<base::MemoryStream>(image), request, true);
  });
  ASSERT_TRUE(share.GetImageUrl(1, 20, 30, &url_));
  const LocalClient local(simulation, url_);
  const LocalClient stranger(simulation, url_, "127.0.0.2");
  ExpectDelivered();
  EXPECT_THAT(local.answer, testing::EndsWith("\r\n\r\n20x30"));
  // The second program comes from another address, though one of the same machine, and gets no
  // byte, not even an error.
  EXPECT_EQ(stranger.answer, "");

  simulation.RunFor(1000);
  std::string later;
  EXPECT_TRUE(share.GetImageUrl(1, 20, 30, &later));
  // The preview's URL outlasts the session, so a host may keep showing what it was given.
  EXPECT_EQ(later, url_);
}

TEST_F(LocalAccessTest, TheReceiverRelaysAFewProgramsAtATime) {
  ASSERT_TRUE(bob.share()->GetItemUrl(1, &url_));
  // Each client is on the heap because its slots hold its address, which must not change when the
  // vector grows.
  std::vector<std::unique_ptr<LocalClient>> programs;
  for (int count = 0; count < 20; ++count) {
    programs.push_back(std::make_unique<LocalClient>(simulation, url_));
  }
  ExpectDelivered();
  const size_t relayed = Count(bob.peer.account().TakeSent(), R"(/share" name="proxy-)");
  EXPECT_GT(relayed, 0u);
  // Of 20 programs that ask at the same time no more than 4 may get a relay, as each takes a
  // channel to the sender. Those that do have to get the whole image, which the count below
  // checks.
  EXPECT_LE(relayed, 4u);
  EXPECT_EQ(std::count_if(programs.begin(), programs.end(),
                          [](const auto& program) { return program->answer.ends_with("pixels"); }),
            relayed);
}

TEST_F(LocalAccessTest, TheReceiverRelaysAndKeepsTheSessionUntilTheRelaysAreIdle) {
  ASSERT_TRUE(bob.share()->GetItemUrl(1, &url_));
  auto local = std::make_unique<LocalClient>(simulation, url_);
  ExpectDelivered();
  EXPECT_THAT(local->answer, AllOf(StartsWith("HTTP/1.1 200"), testing::EndsWith("pixels")));
  EXPECT_EQ(Count(bob.peer.account().TakeSent(), R"(/share" name="proxy-2")"), 1u);
  // The image also went out over the relay, but the count stays at the manifest's 1'000'006 bytes.
  EXPECT_EQ(alice.share()->progress().bytes_done(), kLarge + 6);
  ASSERT_TRUE(bob.share()->GetItemUrl(1, &url_));
  // Once the item has been saved, the same call gives Bob's own copy, and programs no longer need
  // the relay.
  EXPECT_EQ(url_, bob.folder.Path("image").url());

  // The program stays connected for 20 seconds, and the session with it. After it has gone, the
  // session is still there at 9 seconds and gone at 11, so the idle time allowed is counted from
  // the end of the last relay and not from completion.
  simulation.RunFor(20'000);
  local.reset();
  simulation.RunFor(9000);
  EXPECT_NE(alice.share()->session(), nullptr);
  simulation.RunFor(2000);
  EXPECT_EQ(alice.share()->session(), nullptr);
  EXPECT_EQ(alice.state(), FS_COMPLETE);
}

}  // namespace
}  // namespace p2p
