// The Windows build, under Wine, against real servers and against the Linux build. Each suite here
// is a CTest entry of the win32 preset.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "tests/lab/challenging_proxy.h"
#include "tests/lab/desktop_side.h"
#include "tests/lab/items.h"
#include "tests/lab/peer_pair.h"
#include "vorkatel/events.h"

namespace lab {
namespace {

namespace fs = std::filesystem;
using testing::_;
using testing::ElementsAre;

// Ask compares these as text with the first word of the program's answer, so their spelling
// counts: hexadecimal digits in lower case, without a prefix.
constexpr char kAccessDenied[] = "271d";
constexpr char kWrongPrincipal[] = "80090322";
constexpr char kUntrustedRoot[] = "80090325";
constexpr char kExpired[] = "80090328";

// Gives the whole command line, with env in front to set WINE_IN_LAB for the program. What
// VORKATEL_WINE names is run with the prefix folder as its first argument and the .exe as its
// second, and the program's own arguments follow. Throws if either environment variable is unset.
Command WindowsProgram(const std::string& name, const Words& arguments = {}) {
  const char* const wine = std::getenv("VORKATEL_WINE");
  const char* const build = std::getenv("VORKATEL_WIN32_BUILD");
  if (!wine || !build) throw Error("these tests are run by: ./run test win32");
  Command command = {"env", "WINE_IN_LAB=1", wine, fs::path(build) / "prefix",
                     fs::path(build) / "bin" / (name + ".exe")};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// Wine shows the root of the Linux file system as drive Z:, so "/tmp/inbox" becomes
// "Z:\tmp\inbox". The path has to be absolute, since nothing is put between the drive and the
// path.
std::string WindowsPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

// The rest of the line, without its carriage return.
std::string Await(Process& process, const std::string& start) {
  std::optional<std::string> rest = process.AwaitLine(start);
  if (!rest) throw Error("a program never said: " + start);
  // Windows programs may end their lines with a carriage return before the newline, and
  // comparisons with the plain text would then fail. Output of the Linux programs has none and
  // passes unchanged.
  if (rest->ends_with('\r')) rest->pop_back();
  return *rest;
}

class WindowsSockets : public testing::Test {
 protected:
  // Puts one question to the client: the command, the server's port and then the further words, on
  // one line. The empty start in Await accepts whatever line comes next, so each question must
  // have had its answer read before the next is asked. The first word of the answer is the result.
  std::string Ask(const std::string& command, const StreamServer& server, Words words = {}) {
    words.insert(words.begin(), {command, std::to_string(server.port())});
    client_.WriteLine(peer::JoinWords(words));
    return peer::SplitWords(Await(client_, "")).front();
  }

  // Started once for each test, and it then answers all the questions of that test in turn.
  Process client_{WindowsProgram("socket_client")};
};

// The second column is the name in the certificate, the third the name that the client is told to
// expect. A wildcard stands for exactly one label, so "*.lab.example" covers "a.lab.example" but
// not "a.b.lab.example". A leading dot does not make a name match all that ends with it, and an
// empty name is refused rather than left unchecked.
TEST_F(WindowsSockets, HoldsACertificateToItsNameItsAuthorityAndItsTime) {
  const struct {
    Flaw flaw;
    const char *issued_for, *asked_for, *result;
  } kCases[] = {
      {Flaw::kNone, kServerName, kServerName, "ok"},
      {Flaw::kWrongName, kServerName, kServerName, kWrongPrincipal},
      {Flaw::kUnknownAuthority, kServerName, kServerName, kUntrustedRoot},
      {Flaw::kExpired, kServerName, kServerName, kExpired},
      {Flaw::kNone, "*.lab.example", "a.lab.example", "ok"},
      {Flaw::kNone, "*.lab.example", "a.b.lab.example", kWrongPrincipal},
      {Flaw::kNone, "a.lab.example", ".lab.example", kWrongPrincipal},
      {Flaw::kNone, "203.0.113.2", kServerIp, kWrongPrincipal},
      {Flaw::kNone, kServerName, "", kWrongPrincipal},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(&test - kCases);
    const StreamServer server(Echo, IssueCertificate(test.flaw, test.issued_for));
    EXPECT_EQ(Ask("echo", server, {test.asked_for, "verify", "10"}), test.result);
    // The same server and certificate pass once the check is waived, so the refusal above came
    // from the check and not from a broken connection.
    EXPECT_EQ(Ask("echo", server, {test.asked_for, "ignore", "10"}), "ok");
  }
}

TEST_F(WindowsSockets, CarriesManyRecordsAndTheLastWordsBeforeAClose) {
  const StreamServer echo(Echo, IssueCertificate());
  // A TLS record holds at most 16,384 bytes, so this size needs at least 489 of them. It is no
  // multiple of a record: 488 full ones leave 4,609 bytes over.
  EXPECT_EQ(Ask("echo", echo, {kServerName, "verify", "8000001"}), "ok");
  // Many read events' worth, each of which takes only part of it, with the end behind the last.
  const StreamServer talker([](Connection& client) { client.Write(std::string(1'000'000, 'x')); },
                            IssueCertificate());
  EXPECT_EQ(Ask("listen", talker), "1000000");
}

TEST_F(WindowsSockets, LogsInToAProxyByNtlmAndByNegotiate) {
  // Domain, user and password of the one account that the proxy knows. The client has to name it
  // as "LAB\alice".
  SetAccounts("LAB:alice:secret\n");
  for (const char* scheme : {"NTLM", "Negotiate"}) {
    SCOPED_TRACE(scheme);
    const StreamServer proxy([&](Connection& client) { ServeWithAcceptor(client, scheme); });
    // Success is told by the account's name, not by "ok", so the right user must have come out of
    // the handshake.
    EXPECT_EQ(Ask("tunnel", proxy, {"LAB\\alice", "secret"}), "LAB\\alice");
    // The logon session is tried next, and Wine's two packages give up on it at different legs.
    EXPECT_THAT(Ask("tunnel", proxy, {"LAB\\alice", "wrong"}), testing::AnyOf(kAccessDenied, "0"));
  }
}

TEST(WindowsHost, TheExampleRefusesEachBadCertificate) {
  for (const Flaw flaw : {Flaw::kWrongName, Flaw::kExpired, Flaw::kUnknownAuthority}) {
    SCOPED_TRACE(static_cast<int>(flaw));
    const Prosody server({.certificate_flaw = flaw});
    Process host(WindowsProgram("example_host", {Prosody::Jid("alice"), kServerName}));
    host.WriteLine(Prosody::Password("alice"));
    // Not a reset, nor any other error of the network.
    EXPECT_EQ(Await(host, "failure "), "kConnection, code 0");
    // The example must give up by itself after the failure, with an exit code that tells of it.
    EXPECT_EQ(host.Finish(), EXIT_FAILURE);
    // Looked for after the exit, when the program can print nothing more, so its absence is final.
    EXPECT_FALSE(host.AwaitLine("online"));
  }
}

// Both programs take the same commands on their standard input and print the same lines, so one
// loop can play both directions. They differ in how they spell a path, which is what `spell` is
// for: the Windows one needs the Z: form of a folder that the test made under a Linux path.
TEST(WindowsHost, TheExampleExchangesChatAndAFolderWithTheLinuxOne) {
  const TwoHosts lab(Route::kStun);
  struct Side {
    std::string account;
    std::unique_ptr<Process> host;
    std::string (*spell)(std::string path);
  };
  const std::string port = std::to_string(lab.prosody.port());
  const Side windows = {"alice",
                        lab.alice_host.Start(WindowsProgram(
                            "example_host", {Prosody::Jid("alice"), kServerName, port})),
                        WindowsPath};
  const Side other = {
      "bob", lab.bob_host.Start({Program("example_host"), Prosody::Jid("bob"), kServerName, port}),
      [](std::string path) { return path; }};
  for (const Side* side : {&windows, &other}) {
    // The password is the first line that the program reads; commands come after it.
    side->host->WriteLine(Prosody::Password(side->account));
    side->host->WriteLine("relay " + lab.ServerEntry());
  }
  // Each must have seen the other come online before anything is sent to it.
  Await(*windows.host, "here bob");
  Await(*other.host, "here alice");

  // Spaces and characters outside ASCII, one of them outside the 16-bit range, have to survive
  // both as the text of a message and as the name of a folder.
  const std::string name = "Grüße 日本語 🎉";
  const fs::path folder = MakeNestedFolder(NewFolder("sent") / name);
  // Deeper than the 260 characters to which Windows holds an ordinary path.
  MakeFile(folder / std::string(70, 'a') / std::string(70, 'b') / std::string(90, 'c'), 1000);
  // Both ends number their transfers from 1 and count those in either direction, so the second one
  // is 2 for both, although the sender has changed.
  int number = 0;
  for (const auto& [from, to] : {std::pair(&windows, &other), std::pair(&other, &windows)}) {
    SCOPED_TRACE("from " + from->account);
    // The trailing space parts the recipient from what follows. The message or the path comes last
    // on the line and may thus hold spaces itself.
    const std::string recipient = Prosody::Jid(to->account) + "/example ";
    from->host->WriteLine("say " + recipient + name);
    EXPECT_EQ(Await(*to->host, "message " + Prosody::Jid(from->account) + "/example: "), name);

    const std::string transfer = std::to_string(++number);
    // These 40 characters and the 232 of the nested file's path make 272, so the copy lies beyond
    // 260 however short the folders above it are.
    const fs::path saved = NewFolder("saved") / std::string(40, 'd');
    fs::create_directory(saved);
    from->host->WriteLine("send " + recipient + from->spell(folder));
    Await(*to->host, "offer " + transfer);
    to->host->WriteLine("accept " + transfer + " " + to->spell(saved));
    EXPECT_EQ(Await(*to->host, "ended " + transfer), ": complete");
    EXPECT_EQ(Await(*from->host, "ended " + transfer), ": complete");
    // The folder arrives under its own name inside the one that was accepted for it.
    EXPECT_EQ(Hashes(saved / name), Hashes(folder));
  }
  EXPECT_EQ(windows.host->Finish(), 0);
  EXPECT_EQ(other.host->Finish(), 0);
}

// The host process has to end with code 0 in each of the three ways; a crash or an error on the
// way out would show as another code.
TEST(WindowsHost, MayExitWhileOnlineOrUnloadTheLibrary) {
  const Prosody server;
  for (const char* way : {"return", "end-process", "unload"}) {
    Process host(WindowsProgram(
        "parting_host", {kServerName, Prosody::Jid("alice"), Prosody::Password("alice"), way}));
    EXPECT_EQ(host.Finish(), 0) << way;
  }
}

TEST(WindowsHost, AMessagePostedJustBeforeTheExitIsNotLost) {
  const Prosody server;
  const Host home;
  Peer bob(home, "bob", server.port(), {});
  bob.LogIn();
  Process alice(
      WindowsProgram("leaving_host", {std::to_string(server.port()), Prosody::Jid("alice"),
                                      Prosody::Password("alice"), bob.jid()}));
  // The program is gone before Bob's messages are looked at, so nothing that it might have sent
  // later can help.
  EXPECT_EQ(alice.Finish(), 0);
  EXPECT_THAT(bob.Await({"message"}), ElementsAre(_, "goodbye"));
}

// A folder with names that Windows cannot hold ends in failure for the receiver and in a remote
// cancel for the sender, yet the rest of it is saved. The third word of both ends is the same
// note, which lists what was left out.
TEST(WindowsPeer, TakesWhatItCanOfAFolderFromALinuxPeerAndBothHearWhatIsLeftOut) {
  PeerPair pair(Route::kDirect, WindowsProgram("lab_peer"));
  const fs::path item = MakeAwkwardFolder(NewFolder("sent") / "awkward");
  const fs::path inbox = NewFolder("inbox");
  const std::string key = pair.bob.Do({"send", pair.alice.jid(), item, ""});
  pair.alice.Await({"offer", key});
  // The Windows peer opens this path itself, so it needs the Windows spelling. The two empty words
  // are the partial of an earlier attempt and the note.
  pair.alice.Do({"accept", key, WindowsPath(inbox / "awkward"), "", ""});

  const Words received = pair.alice.Await({"ended", key}, std::chrono::seconds(200));
  EXPECT_THAT(received, ElementsAre("failure", "file", _));
  EXPECT_THAT(pair.bob.Await({"ended", key}), ElementsAre("remote-cancel", "none", received.at(2)));
  // Names in the note start with the item's own name, and a folder ends with a slash. The keys of
  // Hashes are relative to the item and have neither, hence the two spellings of one thing here.
  std::set<std::string> left_out = {"awkward/back\\slash folder/",
                                    "awkward/back\\slash folder/inner"};
  auto expected = Hashes(item);
  expected.erase("back\\slash folder");
  expected.erase("back\\slash folder/inner");
  for (const std::string& name : kNamesOnlyLinuxHolds) {
    expected.erase(name);
    // The byte 0xFF is not UTF-8 and comes back as the replacement character, and a tab is shown
    // as a question mark: "a\tb" would be listed as "awkward/a?b".
    std::string shown = name == "\xff" ? "\xEF\xBF\xBD" : name;
    std::replace(shown.begin(), shown.end(), '\t', '?');
    left_out.insert("awkward/" + shown);
  }
  for (const char* path : kNamesOnlyLinuxHoldsInAFolder) {
    expected.erase(path);
    left_out.insert(std::string("awkward/") + path);
  }
  EXPECT_EQ(LeftOut(received.at(2)), left_out);
  // What remains after the erasures must have arrived whole, and nothing else may be there.
  EXPECT_EQ(Hashes(inbox / "awkward"), expected);
}

// Windows holds each of these names, but not two that differ in case alone beside each other.
TEST(WindowsPeer, KeepsEveryFileOfAFolderWhoseNamesDifferInCaseAlone) {
  PeerPair pair(Route::kDirect, WindowsProgram("lab_peer"));
  const fs::path item = NewFolder("sent") / "cases";
  // Of one size each, so that whichever comes later would pass for an earlier attempt at it.
  MakeFile(item / "Note.txt", 1000);
  MakeFile(item / "note.txt", 1000);
  // Here the folders clash as well as the files in them, so both levels have to be told apart.
  MakeFile(item / "Sub" / "x", 100);
  MakeFile(item / "sub" / "X", 100);
  const fs::path inbox = NewFolder("inbox");
  const std::string key = pair.bob.Do({"send", pair.alice.jid(), item, ""});
  pair.alice.Await({"offer", key});
  pair.alice.Do({"accept", key, WindowsPath(inbox / "cases"), "", ""});

  EXPECT_THAT(pair.alice.Await({"ended", key}), ElementsAre("complete", "none", ""));
  EXPECT_THAT(pair.bob.Await({"ended", key}), ElementsAre("complete", "none", ""));
  // Some names must have changed on the way, so contents are compared without them. A multiset
  // keeps two files of equal content as two, and folders and the root entry are skipped.
  const auto contents = [](const fs::path& folder) {
    std::multiset<std::string> files;
    for (const auto& [path, hash] : Hashes(folder)) {
      if (path != "." && hash != "folder") files.insert(hash);
    }
    return files;
  };
  EXPECT_EQ(contents(inbox / "cases"), contents(item));
}

// Each peer shares once and watches once on each route, with the same two processes for both
// turns. That also shows that a desktop can be closed and another one opened.
TEST(WindowsPeer, SharesAndViewsADesktopWithALinuxPeer) {
  const std::string size = "3000000";
  for (const Route route : {Route::kDirect, Route::kRelay}) {
    PeerPair pair(route, WindowsProgram("lab_peer"));
    for (const auto& [sharer, watcher] :
         {std::pair(&pair.alice, &pair.bob), std::pair(&pair.bob, &pair.alice)}) {
      SCOPED_TRACE(sharer->jid());
      DesktopSide server(*sharer, "server");
      DesktopSide viewer(*watcher, "viewer");
      const std::string key = server.Connect(viewer);
      // Both ends are set going before either is awaited, since each has 3,000,000 bytes to send
      // and as many to receive.
      for (Peer* peer : {sharer, watcher}) peer->Do({"desktop-exchange", size, size});
      for (Peer* peer : {sharer, watcher}) {
        EXPECT_THAT(peer->Await({"desktop-exchanged"}), ElementsAre(size, size, _));
      }
      server.Do("cancel", {key, "terminate"});
      viewer.Do("cancel", {key, "terminate"});
      // Both close before the roles are swapped, so the next turn starts without a desktop on
      // either side.
      for (Peer* peer : {sharer, watcher}) peer->Do({"desktop-close"});
    }
    // Only the Windows peer is asked for its exit code, after it has played both roles.
    EXPECT_EQ(pair.alice.process().Finish(), 0);
  }
}

}  // namespace
}  // namespace lab
