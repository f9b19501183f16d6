// One engine against a scripted peer.

#include "p2p/base/pseudotcp.h"

#include <gmock/gmock.h>

#include <utility>

#include "base/net/byte_buffer.h"
#include "p2p/base/pseudotcp_esack.h"
#include "tests/support/captured_log.h"
#include "tests/support/pseudotcp_link.h"

namespace p2p {
namespace {

using namespace std::string_literals;
using test::Engine;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using State = PseudoTcp::State;

// A full segment makes a 914-byte packet, since 24 bytes of header precede its payload.
constexpr uint32_t kMss = 890;
constexpr int kRoundTrip = 40;

// The sequence number of the n-th full segment after the connect.
constexpr uint32_t Seq(uint32_t n) { return 1 + n * kMss; }

// Written in network byte order, so a sum of flags and window such as 0x2BDFF becomes the bytes 00
// 02 BD FF.
std::string Words(std::initializer_list<uint32_t> words) {
  base::ByteBuffer buffer;
  for (const uint32_t word : words) buffer.WriteUInt32(word);
  return std::string(buffer.View());
}

struct Wire {
  std::string Bytes() const {
    // The window must stay below 65,536, or it would spill into the flags: flags 2 and window
    // 48,000 share one word as 0x0002BB80.
    return Words({conversation, seq, ack, flags << 16 | window, timestamp, echo}) + payload;
  }

  uint32_t conversation = 0;
  // The defaults describe an empty segment just after the connect. Each side's connect took
  // sequence number 0, so 1 is next in both directions.
  uint32_t seq = 1;
  uint32_t ack = 1;
  uint32_t flags = 0;
  uint32_t window = 48'000;
  uint32_t timestamp = 7000;
  // Zero reads as no echo, so a test that wants a round trip measured must set this.
  uint32_t echo = 0;
  std::string payload;
};

class ScriptedPeer : public testing::Test, public IPseudoTcpNotify {
 protected:
  explicit ScriptedPeer(Engine engine) : tcp_(test::MakeEngine(engine, this)) {}

  void OnOpened(PseudoTcp*) override { events_.emplace_back("opened"); }
  void OnReadable(PseudoTcp*) override { events_.emplace_back("readable"); }
  void OnWritable(PseudoTcp*) override { events_.emplace_back("writable"); }
  void OnClosed(PseudoTcp*, int error) override { events_.push_back(std::to_string(error)); }
  // A refused packet leaves no trace in sent_, so the tests count just what got onto the path.
  // Failure is checked before size, so broken_ wins when both apply.
  WriteResult WritePacket(PseudoTcp*, std::string_view packet) override {
    if (broken_) return WriteResult::kFailed;
    if (packet.size() > largest_packet_) return WriteResult::kTooLarge;
    sent_.emplace_back(packet);
    return WriteResult::kSuccess;
  }

  bool Feed(const Wire& wire) { return tcp_->NotifyPacket(wire.Bytes()); }
  // Gives -1 when the engine asks for no further call, which is how the tests see that a
  // connection is finished.
  int NextClock() { return tcp_->GetNextClock(clock_.Now()).value_or(-1); }
  // Calls the engine once, however many deadlines the jump passes. Wait(0) therefore runs a timer
  // that is already overdue after a bare clock_.Advance().
  void Wait(int ms) {
    clock_.Advance(ms);
    tcp_->NotifyClock(clock_.Now());
  }
  // Plays the peer's side of the connect. The echo of the start tick yields one round-trip sample,
  // from which later time-outs follow.
  void Open(int round_trip = kRoundTrip) {
    const uint32_t start = clock_.Now();
    tcp_->Connect();
    clock_.Advance(round_trip);
    Feed({.seq = 0, .flags = 2, .echo = start, .payload = "\0"s});
    // Lets a delayed acknowledgement go out now. The Sent() below then discards the handshake, so
    // a test starts with an empty record.
    Wait(100);
    ASSERT_THAT(Events(), ElementsAre("opened"));
    Sent();
  }
  int Send(size_t size) { return tcp_->Send(std::string(size, 'x')); }
  // An error from the engine comes back as an empty string; GetError() tells the reason.
  std::string Recv(size_t size = 100) {
    std::string bytes(size, '\0');
    bytes.resize(std::max(0, tcp_->Recv(bytes)));
    return bytes;
  }

  // Takes the events and clears them, so each check covers what happened since the one before.
  std::vector<std::string> Events() { return std::exchange(events_, {}); }
  // Clears the record as well: a bare Sent() means "forget what went out so far".
  std::vector<std::string> Sent() { return std::exchange(sent_, {}); }
  // Where the segments begin that were sent with data.
  std::vector<uint32_t> SentData() {
    std::vector<uint32_t> starts;
    for (const std::string& packet : Sent()) {
      const Segment segment = *Segment::Parse(packet);
      if (!segment.is_control() && segment.length() > 0) starts.push_back(segment.seq);
    }
    return starts;
  }
  // Leaves the record in place, unlike Sent() and SentData(), so it must be called before them.
  // With nothing sent, the index wraps and at() throws.
  Segment Last() const { return Segment::Parse(sent_.at(sent_.size() - 1)).value(); }

  test::CapturedLog log_{base::LogSeverity::kError};
  // Four different bytes, so that a swapped byte order would show in the timestamp of the connect.
  test::FakeClock clock_{0x01020304};
  // Declared after the log and the clock, so both exist before the engine is made and outlive it.
  // The events and packets come later still, so the engine must not call back while it is being
  // constructed.
  std::unique_ptr<PseudoTcp> tcp_;
  bool broken_ = false;
  size_t largest_packet_ = 65'535;
  std::vector<std::string> events_;
  std::vector<std::string> sent_;
};

// The parameter is added here and not in ScriptedPeer, so that the fixtures for a single engine
// can share the peer without one.
class PseudoTcpTest : public ScriptedPeer, public testing::WithParamInterface<Engine> {
 protected:
  PseudoTcpTest() : ScriptedPeer(GetParam()) {}
  bool naive() const { return GetParam() == Engine::kNaive; }
};

INSTANTIATE_TEST_SUITE_P(Engines, PseudoTcpTest,
                         testing::Values(Engine::kNaive, Engine::kSelective));

TEST_P(PseudoTcpTest, ConnectsAndRepeatsItsConnect) {
  EXPECT_EQ(NextClock(), 4000);
  EXPECT_EQ(tcp_->Connect(), 0);
  const std::string window = naive() ? "\xF0\x00"s : "\xBD\xFF"s;
  EXPECT_THAT(Sent(),
              ElementsAre("\0\0\0\0\0\0\0\0\0\0\0\0\0\2"s + window + "\1\2\3\4\0\0\0\0\0"s));
  EXPECT_THAT(log_.text(), HasSubstr("State: TCP_SYN_SENT"));

  EXPECT_EQ(tcp_->Connect(), -1);
  EXPECT_EQ(tcp_->GetError(), 22);
  EXPECT_EQ(Recv(), "");
  EXPECT_EQ(tcp_->GetError(), 10057);
  EXPECT_EQ(Send(1), -1);

  ASSERT_EQ(NextClock(), naive() ? 250 : 3000);
  // Stops one millisecond short, to show that the repeat comes exactly at the deadline and not
  // before.
  Wait(NextClock() - 1);
  EXPECT_THAT(Sent(), IsEmpty());
  Wait(1);
  EXPECT_THAT(Sent(), SizeIs(1));
  // The naive engine keeps its interval. The selective one would double 3000 to 6000, but is held
  // at its ceiling of 3500.
  EXPECT_EQ(NextClock(), naive() ? 250 : 3500);
}

TEST_P(PseudoTcpTest, ListenerOpensOnlyOnAnAcknowledgementThatIsNoConnect) {
  Feed({.seq = 0, .ack = 0, .flags = 2, .payload = "\0"s});
  EXPECT_EQ(tcp_->state(), State::TCP_SYN_RECEIVED);
  EXPECT_TRUE(Last().HasCode(0));
  EXPECT_EQ(Last().ack, 1U);
  EXPECT_EQ(Last().echo, 7000U);
  // Acknowledges 2, although the listener's connect used up just number 0. The next segment
  // acknowledges nothing, but its two bytes are kept for later.
  Feed({.ack = 2});
  Feed({.ack = 0, .payload = "hi"});
  EXPECT_THAT(Events(), IsEmpty());
  // Sequence number 3 follows the two bytes of "hi". This first valid acknowledgement opens the
  // connection, and the data already held is announced right after it.
  Feed({.seq = 3});
  EXPECT_THAT(Events(), ElementsAre("opened", "readable"));
  EXPECT_EQ(Recv(), "hi");
}

TEST_P(PseudoTcpTest, RefusesWhatIsNoSegmentOfItsOwn) {
  Open();
  // The sizes sit on the limits: 23 bytes are one short of a header, and 24 + 65,512 are one more
  // than 65,535. The reset of another conversation must not close this one.
  const std::pair<std::string, const char*> refused[] = {
      {Wire().Bytes().substr(0, 23), ""},
      {Wire{.payload = std::string(65'512, 'x')}.Bytes(), "packet too large"},
      {Wire{.conversation = 1, .flags = 4}.Bytes(), "wrong conversation"},
      {Wire{.flags = 2}.Bytes(), "Missing control code"},
      {Wire{.flags = 2, .payload = "\7"}.Bytes(), "Unknown control code: 7"},
      {Wire{.flags = 2, .payload = "\xFE" + std::string(13, '\1')}.Bytes(), ""},
  };
  for (const auto& [datagram, record] : refused) {
    EXPECT_FALSE(tcp_->NotifyPacket(datagram)) << record;
    EXPECT_THAT(log_.text(), HasSubstr(record));
  }
  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_TRUE(Feed({}));
  EXPECT_TRUE(Feed({.payload = std::string(65'511, 'x')}));

  Feed({.flags = 4});
  EXPECT_FALSE(Feed({.flags = 4}));
  EXPECT_THAT(Events(), ElementsAre("readable", "10054"));
  EXPECT_EQ(NextClock(), 60'000);
  // Data received before the reset can still be taken. The naive engine kept what its 61,440-byte
  // buffer could hold, the selective one the whole segment.
  EXPECT_THAT(tcp_->TakeUnread(), SizeIs(naive() ? 61'440 : 65'511));
}

TEST_P(PseudoTcpTest, ReassemblesOverlapsAndAcknowledgesAGapAtOnce) {
  Open();
  Feed({.seq = 7, .payload = "ghi"});
  Feed({.seq = 3, .payload = "cd"});
  Feed({.seq = 4, .payload = "defg"});
  // Exactly half the sequence space from the expected 1, so it is answered like the others but
  // must not be stored.
  Feed({.seq = 0x80000001, .payload = "far away"});
  EXPECT_THAT(Sent(), SizeIs(4));
  EXPECT_THAT(Events(), IsEmpty());
  Feed({.payload = "abc"});
  EXPECT_EQ(Last().ack, 10U);
  // Bytes 8 and 9 have arrived before, so just "jk" is new. No second "readable" follows, as
  // nothing has been read since the first.
  Feed({.seq = 8, .payload = "hijk"});
  EXPECT_THAT(Events(), ElementsAre("readable"));
  EXPECT_EQ(Recv(), "abcdefghijk");
}

// Bytes scattered beyond a gap would otherwise make every arrival cost a move of all that is held.
TEST_P(PseudoTcpTest, HoldsABoundedNumberOfRangesBeyondAGap) {
  Open();
  for (uint32_t i = 1; i <= ReceiveBuffer::kMaxHeldRanges; ++i) {
    Feed({.seq = 1 + 2 * i, .payload = "x"});
  }
  Feed({.seq = 3000, .payload = "lost"});
  Feed({.seq = 2 + 2 * ReceiveBuffer::kMaxHeldRanges, .payload = "joins the last range"});
  // Fills everything from 1 to 2999. Had "lost" been kept as one range too many, the
  // acknowledgement would jump to 3004 instead of 3000.
  Feed({.payload = std::string(2999, 'a')});
  Wait(100);
  EXPECT_EQ(Last().ack, 3000U);
  EXPECT_EQ(tcp_->TakeUnread().size(), 2999U);
}

TEST_P(PseudoTcpTest, DelaysAnAcknowledgementUntilTheSecondSegmentOr100Ms) {
  Open();
  Feed({.payload = "a"});
  EXPECT_THAT(sent_, IsEmpty());
  Feed({.seq = 2, .payload = "b"});
  EXPECT_THAT(Sent(), SizeIs(1));
  Feed({.seq = 3, .payload = "c"});
  EXPECT_EQ(NextClock(), 100);
  Wait(100);
  EXPECT_EQ(Last().ack, 4U);
}

TEST_P(PseudoTcpTest, AFullSendBufferBecomesWritableBelowItsThreshold) {
  Open();
  // Larger segments let enough bytes leave for the acknowledgements below. With 890-byte ones the
  // naive engine would have sent two, 1780 bytes, but 15,361 must be acknowledged.
  tcp_->NotifyMTU(65'535);
  const int capacity = naive() ? 92'160 : 430'079;
  const uint32_t threshold = naive() ? 76'800 : 409'599;
  EXPECT_EQ(Send(500'000), capacity);
  EXPECT_EQ(Send(1), -1);
  EXPECT_EQ(tcp_->GetError(), 10035);
  // Leaves exactly the threshold in the buffer, which is not yet below it: 92,160 - 15,360 =
  // 76,800 on the naive engine. The next acknowledgement frees one byte more.
  Feed({.ack = 1 + capacity - threshold});
  EXPECT_THAT(Events(), IsEmpty());
  Feed({.ack = 2 + capacity - threshold});
  EXPECT_THAT(Events(), ElementsAre("writable"));
}

TEST_P(PseudoTcpTest, AShortSegmentWaitsAndAGracefulCloseWaitsForIt) {
  Open();
  Send(10);
  Send(10);
  EXPECT_THAT(SentData(), ElementsAre(1));
  tcp_->Close(false);
  // Frees the second short segment, which had to wait while the first was unacknowledged. The ten
  // bytes of payload arrive after Close(), yet are acknowledged up to 11, so the peer need not
  // repeat them.
  Feed({.ack = 11, .payload = "not stored"});
  EXPECT_EQ(Last().ack, 11U);
  EXPECT_THAT(SentData(), ElementsAre(11));
  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_GT(NextClock(), 0);
  Feed({.seq = 11, .ack = 21});
  EXPECT_EQ(NextClock(), -1);
}

TEST_P(PseudoTcpTest, AForcedCloseWaitsForNothing) {
  Open();
  Send(10);
  tcp_->Close(true);
  // Ten bytes are still unacknowledged, but no timer remains for them.
  EXPECT_EQ(NextClock(), -1);
  EXPECT_THAT(log_.text(), HasSubstr("(true)"));
}

TEST_P(PseudoTcpTest, ProbesAClosedWindowAndGivesUpAfter15SecondsOfSilence) {
  Open();
  Feed({.window = 0});
  const uint32_t silent_since = clock_.Now();
  Send(10);
  Wait(NextClock());
  // The probe carries no data and a number the peer has already acknowledged, one below the next,
  // so that it calls for an answer without using the closed window.
  EXPECT_EQ(Last().seq, 0U);
  EXPECT_EQ(Last().length(), 0U);
  // Each round goes straight to the next deadline. The round that reaches 15 seconds must bring
  // the error, and none before it may.
  while (clock_.Now() - silent_since < 15'000) {
    ASSERT_THAT(events_, IsEmpty());
    Wait(NextClock());
  }
  EXPECT_THAT(Events(), ElementsAre("10053"));
}

TEST_P(PseudoTcpTest, RetriesAFailedFirstTransmissionButNotAFailedSecond) {
  Open();
  broken_ = true;
  // The bytes count as accepted even though the packet failed: they stay in the buffer, and the
  // timer tries them again as a first transmission.
  EXPECT_EQ(Send(10), 10);
  broken_ = false;
  Wait(NextClock());
  EXPECT_THAT(SentData(), ElementsAre(1));
  broken_ = true;
  Wait(NextClock());
  EXPECT_THAT(Events(), ElementsAre("10053"));
}

TEST_P(PseudoTcpTest, WalksDownTheMtuLadder) {
  Open();
  largest_packet_ = 500;
  // A packet of 914 bytes is refused, so the engine steps down to 392 bytes of payload, 416 with
  // the header. The limit of 300 forces 180, or 204 in all, and at 200 no step is left.
  Send(2 * 392);
  EXPECT_THAT(SentData(), ElementsAre(1, 393));
  largest_packet_ = 300;
  Wait(NextClock());
  EXPECT_EQ(Last().length(), 180U);
  largest_packet_ = 200;
  Wait(NextClock());
  EXPECT_THAT(log_.text(), HasSubstr("MTU too small"));
  EXPECT_THAT(Events(), ElementsAre("10053"));
}

TEST_P(PseudoTcpTest, AnMtuBelowTheLadderCountsAsItsLastStep) {
  Open();
  tcp_->NotifyMTU(68);
  Send(360);
  EXPECT_THAT(SentData(), ElementsAre(1, 181));
}

TEST_P(PseudoTcpTest, TellsOfAWindowThatReopens) {
  Open();
  // Eight segments offer 400,000 bytes, more than either engine takes in, so the window closes.
  for (uint32_t seq = 1; seq < 400'000; seq += 50'000) {
    Feed({.seq = seq, .payload = std::string(50'000, 'x')});
  }
  Wait(100);
  EXPECT_EQ(Last().window, 0);
  Sent();
  // One byte short of a full segment stays unannounced, which keeps the peer from sending tiny
  // segments into a tiny window.
  Recv(kMss - 1);
  EXPECT_THAT(sent_, IsEmpty());
  Recv(1);
  EXPECT_THAT(sent_, SizeIs(naive() ? 1 : 2));
  // The selective engine's field counts in units of eight bytes: 890 / 8 is 111, rounded down.
  EXPECT_EQ(Last().window, naive() ? kMss : kMss / 8);
}

TEST_P(PseudoTcpTest, TheTimeOutHasACeiling) {
  Open(/*round_trip=*/20'000);
  Send(1);
  EXPECT_EQ(NextClock(), naive() ? 400 : 3500);
}

TEST_P(PseudoTcpTest, DeferredOutputWaitsForFlush) {
  Open();
  tcp_->DeferOutput();
  // Without the deferral the first ten bytes would leave alone, and the next ten would wait for
  // their acknowledgement.
  Send(10);
  Send(10);
  EXPECT_THAT(sent_, IsEmpty());
  EXPECT_TRUE(tcp_->flush_needed());
  tcp_->Flush();
  EXPECT_EQ(Last().length(), 20U);
  EXPECT_FALSE(tcp_->flush_needed());
}

class PseudoTcpNaiveTest : public ScriptedPeer {
 protected:
  PseudoTcpNaiveTest() : ScriptedPeer(Engine::kNaive) {}
};

TEST_F(PseudoTcpNaiveTest, RecoversFromThreeDuplicateAcknowledgements) {
  Open();
  Send(20 * kMss);
  EXPECT_THAT(SentData(), ElementsAre(Seq(0), Seq(1)));
  // Each pair is an acknowledgement and what it brings out. Two duplicates release a new segment
  // each; the third also resends the missing one. Seq(1) is a partial acknowledgement, so the next
  // hole is resent at once, and Seq(7) covers all that was sent and ends the recovery.
  const std::pair<uint32_t, std::vector<uint32_t>> steps[] = {
      {Seq(0), {Seq(2)}},         {Seq(0), {Seq(3)}},         {Seq(0), {Seq(0), Seq(4)}},
      {Seq(0), {Seq(5)}},         {Seq(1), {Seq(1), Seq(6)}}, {Seq(7), {Seq(7)}},
      {Seq(8), {Seq(8), Seq(9)}},
  };
  for (const auto& [ack, expected] : steps) {
    Feed({.ack = ack});
    EXPECT_EQ(SentData(), expected) << ack;
  }
  EXPECT_THAT(log_.text(), HasSubstr("exit recovery"));
}

TEST_F(PseudoTcpNaiveTest, ManyDuplicatesEnterRecoveryOnce) {
  Open();
  Send(kMss);
  // The third duplicate resends the segment. The other 997 must not do so again, whatever the
  // counter reaches.
  for (int i = 0; i < 1000; ++i) Feed({});
  EXPECT_THAT(SentData(), ElementsAre(1, 1));
}

TEST_F(PseudoTcpNaiveTest, TheTimeOutHasAFloor) {
  Open(/*round_trip=*/1);
  Send(1);
  Wait(250);
  EXPECT_THAT(SentData(), ElementsAre(1, 1));
  EXPECT_EQ(NextClock(), 250);
}

TEST_F(PseudoTcpNaiveTest, LogsItsSegments) {
  Open();
  Feed({.seq = 3, .timestamp = 12'345, .echo = 7, .payload = "cd"});
  Feed({.payload = "ab"});
  // The log runs from the engine's construction, so the round trip of 40 stems from Open().
  // Timestamps appear modulo 10,000, and the window of 61,436 is the 61,440-byte buffer less four
  // unread bytes.
  for (const char* record :
       {"--> <CONV=0><FLG=0><SEQ=3:5><ACK=1><WND=48000><TS=2345><TSR=7><LEN=2>", "too new",
        "Saving 2 bytes (3 -> 5)", "Recovered 2 bytes (3 -> 5)", "rtt: 40  srtt: 40  rto: 250",
        "<-- <CONV=0><FLG=0><SEQ=1:1><ACK=5><WND=61436>", "Adjusting mss to 890 bytes"}) {
    EXPECT_THAT(log_.text(), HasSubstr(record));
  }
}

class PseudoTcpEsackTest : public ScriptedPeer {
 protected:
  PseudoTcpEsackTest() : ScriptedPeer(Engine::kSelective) {}

  // Builds a report as the peer would send it. The second word echoes a tick one round trip ago,
  // which gives a 40 ms sample. Ranges are pairs of start and length, preceded by the number where
  // the gap begins.
  void Report(uint32_t ack, char reason, const std::string& ranges = {}) {
    const std::string tail = ranges.empty() ? "" : Words({ack}) + ranges;
    Feed({.ack = ack,
          .flags = 2,
          .payload = "\xFE\1"s + reason + Words({0, clock_.Now() - kRoundTrip, 0}) + tail});
  }
  // Leaves so many ranges of one byte beyond a gap.
  void Scatter(uint32_t count) {
    for (uint32_t i = 1; i <= count; ++i) {
      // Forgets the answers as it goes, so that just the one to the last segment is left.
      Sent();
      Feed({.seq = 1 + 2 * i, .payload = "x"});
    }
  }
};

TEST_F(PseudoTcpEsackTest, ReportsItsReasonAndWhatItHolds) {
  Open();
  const uint32_t now = clock_.Now();
  Feed({.seq = 0, .timestamp = 7100});
  EXPECT_THAT(Sent(),
              ElementsAre(Words({0, 1, 1, 0x2BDFF, now, 0}) + "\xFE\1\1" + Words({0, 7100, now})));
  Feed({.seq = 60, .payload = "xyz"});
  Feed({.seq = 5, .payload = "ef"});
  // Long enough for an answer of two ranges.
  Feed({.seq = 7, .timestamp = 7200, .payload = std::string(35, 'g')});
  // "ef" and the 35 bytes after it merge into 37 bytes from 5. The report takes 19 + 2 * 8 = 35
  // bytes, exactly the payload it answers, so both ranges fit.
  EXPECT_EQ(Last().payload, "\xFE\1\6" + Words({7, 7200, now, 1, 5, 37, 60, 3}));

  const std::pair<Wire, int> reasons[] = {
      {{.payload = "a"}, 4}, {{.payload = "a"}, 2}, {{.payload = "ab"}, 4}, {{.seq = 9}, 5}};
  for (const auto& [wire, reason] : reasons) {
    Sent();
    Feed(wire);
    EXPECT_EQ(Last().payload.at(2), reason);
  }
}

// However many ranges are held, a segment is answered with one datagram, of those nearest the gap,
// and no larger than the segment unless that is too short for the nearest range: a stranger's
// small segments would otherwise bring back up to a kilobyte each.
TEST_F(PseudoTcpEsackTest, AnswersWithTheRangesNearestTheGapThatFitWhatItAnswers) {
  Open();
  Scatter(300);
  Sent();
  Feed({.seq = 1000, .timestamp = 7100, .payload = std::string(kMss, 'x')});
  ASSERT_THAT(sent_, SizeIs(1));
  // Of the 890 bytes of payload, 19 go to the fixed part, and 871 / 8 leaves room for 108 whole
  // ranges.
  EXPECT_THAT(sent_[0], SizeIs(24 + 19 + 108 * 8));
  EXPECT_EQ(Last().payload.substr(0, 35),
            "\xFE\1\6"s + Words({1000, 7100, clock_.Now(), 1, 3, 1, 5, 1}));
  EXPECT_EQ(Last().payload.substr(19 + 107 * 8), Words({3 + 2 * 107, 1}));

  // Each pair is a segment and the ranges its answer holds. A payload of 100 gives (100 - 19) / 8
  // = 10; the others are too short for even one and get the minimum.
  const std::pair<Wire, size_t> answers[] = {
      {{.seq = 2000, .payload = std::string(100, 'x')}, 10},
      {{.seq = 3000, .payload = "x"}, 1},
      {{.seq = 4000}, 1},
      {{.seq = 3, .payload = "x"}, 1},
      {{.seq = 0}, 1},
      {{.seq = 5000, .flags = 2, .payload = "\xFE\1\5"s + Words({0, 0, 0})}, 1},
  };
  for (const auto& [wire, ranges] : answers) {
    Sent();
    Feed(wire);
    ASSERT_THAT(sent_, SizeIs(1)) << wire.seq;
    EXPECT_EQ(sent_[0].size(), 24 + 19 + ranges * 8) << wire.seq;
    EXPECT_EQ(Last().payload.substr(15, 12), Words({1, 3, 1})) << wire.seq;
  }
}

TEST_F(PseudoTcpEsackTest, AReportThatIsTooLargeIsCutToThePath) {
  Open();
  Scatter(30);
  // Falls between two steps of the ladder, so the report shrinks to the step of 204 bytes and not
  // to 268: (180 - 19) / 8 = 20 ranges.
  largest_packet_ = 268;
  Sent();
  Feed({.seq = 1000, .payload = std::string(kMss, 'x')});
  ASSERT_THAT(sent_, SizeIs(1));
  EXPECT_EQ(sent_[0].size(), 24 + 19 + 20 * 8);
}

TEST_F(PseudoTcpEsackTest, MendsEveryHoleBelowTheLastRangeOnceInTwoRoundTrips) {
  Open();
  Send(9 * kMss);
  EXPECT_THAT(SentData(), SizeIs(9));
  // The middle range ends five bytes into segment 5, which therefore still counts as missing.
  // Segment 8 lies above the last range and may yet be on its way, so it is not resent.
  const std::string ranges = Words({Seq(1), kMss, Seq(3), 2 * kMss + 5, Seq(7), kMss});
  for (int round = 0; round < 2; ++round) {
    clock_.Advance(2 * kRoundTrip - 1);
    Report(1, 6, ranges);
    EXPECT_THAT(SentData(), IsEmpty());
    clock_.Advance(1);
    Report(1, 6, ranges);
    EXPECT_THAT(SentData(), ElementsAre(Seq(0), Seq(2), Seq(5), Seq(6)));
  }
}

// A peer that repeats a report of many holes gets one segment for each report, and one for each
// segment that a report shows to have arrived, not the whole window again every two round trips.
TEST_F(PseudoTcpEsackTest, RepeatedReportsBringBackNoMoreThanLeftThePath) {
  Open();
  Send(100 * kMss);
  EXPECT_THAT(SentData(), SizeIs(9));
  constexpr int kReports = 200;
  size_t resent = 0;
  for (int i = 0; i < kReports; ++i) {
    // Makes all eight holes old enough to be resent on each report, so that nothing but the
    // allowance holds them back.
    clock_.Advance(2 * kRoundTrip);
    Report(1, 6, Words({Seq(8), kMss}));
    for (const uint32_t seq : SentData()) resent += seq < Seq(8) ? 1 : 0;
  }
  // The one extra is for segment 8, which the first report shows to have arrived. Later reports
  // show nothing new.
  EXPECT_LE(resent, kReports + 1);
  EXPECT_GE(resent, kReports);
}

TEST_F(PseudoTcpEsackTest, AContinuationSpeaksOnlyOfItsOwnStretchAndIsNoDuplicate) {
  Open();
  Send(100 * kMss);
  Sent();
  clock_.Advance(2 * kRoundTrip);
  Feed({.flags = 2,
        .payload = "\xFE\0\6"s + Words({0, clock_.Now() - kRoundTrip, 0, Seq(4), Seq(5), kMss})});
  // Segments 0 to 3 are just as old and unacknowledged, but lie before the stretch that starts at
  // Seq(4). No new segment leaves either, as one would after a duplicate.
  EXPECT_THAT(SentData(), ElementsAre(Seq(4)));
}

// Half of what was sent is lost, and each report shows one more segment to have arrived: it brings
// back one segment for itself and one for that, while the window lets one new segment out.
TEST_F(PseudoTcpEsackTest, SendsNothingNewWhileRepeatsOutnumberFirstTransmissions) {
  Open();
  Send(100 * kMss);
  Sent();
  uint32_t end = Seq(9);
  const auto mend = [&] {
    clock_.Advance(2 * kRoundTrip);
    // The last range grows to the end of all data sent, so new segments count as arrived and the
    // four holes below stay open.
    Report(1, 6, Words({Seq(1), kMss, Seq(3), kMss, Seq(5), kMss, Seq(7), end - Seq(7)}));
    std::vector<uint32_t> sent = SentData();
    for (const uint32_t seq : sent) end = std::max(end, seq + kMss);
    return sent;
  };
  const std::vector<uint32_t> rounds[] = {
      {Seq(0), Seq(2), Seq(4), Seq(6), Seq(9)},
      {Seq(0), Seq(2), Seq(4), Seq(10)},
      {Seq(0), Seq(2), Seq(11)},
      {Seq(0), Seq(2), Seq(12)},
      {Seq(0), Seq(2), Seq(13)},
      {Seq(0), Seq(2)},
  };
  for (const std::vector<uint32_t>& round : rounds) EXPECT_EQ(mend(), round);
  // A time-out backs off, and starts the count afresh.
  Wait(0);
  EXPECT_GT(NextClock(), 3 * kRoundTrip);
  EXPECT_EQ(mend().back(), Seq(15));
}

TEST_F(PseudoTcpEsackTest, RangesThatWereNeverSentChangeNothing) {
  Open();
  Send(3 * kMss);
  Sent();
  // Old enough for a repeat, so a range wrongly believed would show as a retransmission.
  clock_.Advance(1000);
  Report(1, 6, Words({Seq(3), 0x7000'0000}));
  // Start and length wrap round the sequence space here, and the next report acknowledges Seq(4),
  // though the data ended at Seq(3).
  Report(1, 6, Words({0xFFFF'FFF0, 0xFFFF'FFFF, 0x8000'0000, 0x8000'0000}));
  Report(Seq(4), 4);
  EXPECT_THAT(SentData(), IsEmpty());
  // The overdue timer still resends the first segment, which shows that none of the reports moved
  // the acknowledged position.
  Wait(0);
  EXPECT_THAT(SentData(), ElementsAre(1));
}

TEST_F(PseudoTcpEsackTest, DuplicatesOpenTheWindowWithoutRetransmitting) {
  Open();
  Send(100 * kMss);
  EXPECT_THAT(SentData(), SizeIs(9));
  Report(1, 2);
  EXPECT_THAT(SentData(), IsEmpty());
  for (uint32_t next = 9; next < 13; ++next) {
    // Reasons 5 and 6 each stand for a segment that left the path and let one new segment out;
    // reason 2 above did not.
    Report(1, next % 2 ? 5 : 6);
    EXPECT_THAT(SentData(), ElementsAre(Seq(next)));
  }
  // Recovery ends with a window of eight segments.
  Report(Seq(13), 4);
  EXPECT_THAT(SentData(), SizeIs(8));
}

// A time-out ends the recovery, so that later acknowledgements open the window again instead of
// paying back the segments that the duplicates let out.
TEST_F(PseudoTcpEsackTest, ATimeOutInRecoveryEndsIt) {
  Open();
  Send(100 * kMss);
  EXPECT_THAT(SentData(), SizeIs(9));
  for (const char reason : {5, 6, 5}) Report(1, reason);
  EXPECT_THAT(SentData(), SizeIs(3));
  Wait(NextClock());
  // The window has shrunk to a single segment, and the acknowledgement of it then lets out two.
  EXPECT_THAT(SentData(), ElementsAre(Seq(0)));
  Report(Seq(1), 4);
  EXPECT_THAT(SentData(), SizeIs(2));
}

TEST_F(PseudoTcpEsackTest, TheTimeOutFollowsSamplesAndDoublesWithoutThem) {
  Open();
  Send(1);
  EXPECT_EQ(NextClock(), 71);
  // The echo lies 500 ms in the future and gives no sample, so the time-out stays at 71.
  Feed({.ack = 2, .echo = clock_.Now() + 500});
  Send(1);
  // Doubling 2272 would give 4544, so the ceiling of 3500 takes over and stays.
  for (const int rto : {71, 142, 284, 568, 1136, 2272, 3500, 3500}) {
    EXPECT_EQ(NextClock(), rto);
    Wait(rto);
  }
}

TEST_F(PseudoTcpEsackTest, NoDelayTurnsNaglesRuleOff) {
  Open();
  EXPECT_EQ(tcp_->SetOption(1, 1), -1);
  EXPECT_EQ(tcp_->SetOption(PseudoTcpEsack::kNoDelayOption, 1), 0);
  Send(1);
  // Leaves at once although the first byte is still unacknowledged; with the option off it would
  // wait.
  Send(1);
  EXPECT_THAT(SentData(), ElementsAre(1, 2));
}

}  // namespace
}  // namespace p2p
