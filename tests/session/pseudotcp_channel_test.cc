/*
 * Runs PseudoTcpChannel streams between two complete session managers. A Side turns each outgoing
 * stanza into text and posts it to the other Side, which accepts the sessions and feeds candidates
 * to the transport; an End then owns one stream, writes a known pattern and checks what arrives
 * against it. Most tests use one simulated thread and control delay, loss and MTU. The last
 * fixture repeats the teardown with real signaling, worker and stream threads, where sessions may
 * only be touched on the signaling thread.
 */
#include "session/pseudotcp_channel.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>

#include "p2p/base/basic_port_allocator.h"
#include "p2p/base/candidate_xml.h"
#include "session/loopback_networks.h"
#include "session/session_manager.h"
#include "session/session_message.h"
#include "tests/support/byte_pattern.h"
#include "tests/support/captured_log.h"
#include "tests/support/fake_networks.h"
#include "tests/support/simulation.h"
#include "tests/support/stream_splitter.h"
#include "xmpp/constants.h"

namespace p2p {
namespace {

using base::StreamResult;
using base::StreamState;
using testing::ElementsAre;
using xmpp::XmlElement;

constexpr char kType[] = "urn:example:stream";
// An amount that no test finishes writing. It is added to a count of zero, once for each End,
// because a second addition would wrap round.
constexpr uint64_t kEndless = ~uint64_t{0};

// A session manager whose stanzas go straight to another one. It accepts every session.
class Side : public SessionClient, public base::HasSlots {
 public:
  Side(std::string jid, const std::string& ip, base::Thread* signaling, base::Thread* worker)
      : jid_(std::move(jid)), networks_({ip}), manager_(&allocator_, worker, signaling) {
    allocator_.set_flags(PortAllocator::kDisableTcp);
    manager_.AddClient(kType, this);
    manager_.SignalingRequested.Connect(this, [this] { manager_.OnSignalingReady(); });
    manager_.OutgoingMessage.Connect(this, [this](XmlElement stanza) {
      // The stanza crosses as text, so the receiver parses a copy of its own and shares nothing
      // with the sender.
      const std::string text = stanza.SetAttr(xmpp::QN_FROM, jid_).Str();
      if (!peer) return;
      // Posting keeps the receiver from running inside the sender's call. The peer pointer is
      // copied now, so clearing the member later does not change where this stanza goes.
      manager_.signaling_thread()->Post(&peer->calls_, [to = peer, text] { to->Receive(text); });
    });
  }

  // Must run on the signaling thread. The session belongs to the manager, and callers keep only a
  // plain pointer to it.
  Session* Call() {
    Session* session = manager_.CreateSession(jid_, kType);
    session->Initiate(peer->jid_, {}, std::make_unique<SessionDescription>());
    return session;
  }
  SessionManager& manager() { return manager_; }

  Side* peer = nullptr;
  // The protocol version that this side believes its peer to have. Receive writes it over the "1"
  // in the incoming text, so the session code itself needs no hook.
  std::string version_heard = "1";

 private:
  void Receive(const std::string& text) {
    const auto stanza = XmlElement::ForStr(
        test::ReplaceAll(text, "p2pversion=\"1\"", "p2pversion=\"" + version_heard + "\""));
    if (!SessionManager::IsSessionMessage(*stanza)) return;
    const XmlElement& message = *stanza->FirstElement();
    // Everything but transport-info takes the normal way in. The session is looked up afterwards
    // because the message may have created or ended it. Accept is then tried after each such
    // message, and its result is ignored, since it only matters for an offer.
    if (message.Attr(xmpp::QN_TYPE) != message_type::kTransportInfo) {
      manager_.OnIncomingMessage(*stanza);
      Session* session = manager_.GetSession(ReadSessionID(message));
      if (session) session->Accept(std::make_unique<SessionDescription>());
      return;
    }
    // Past the checks, which would refuse the loopback addresses of the tests with real threads.
    Session* session = manager_.GetSession(ReadSessionID(message));
    if (!session) return;
    for (const XmlElement& candidate : message.FirstElement()->Elements()) {
      session->transport()->OnRemoteCandidate(
          ReadCandidate(candidate, ReadCandidateAddress(candidate)));
    }
  }

  void OnSessionCreate(Session*, bool) override {}
  void OnSessionDestroy(Session*) override {}
  std::unique_ptr<SessionDescription> CreateSessionDescription(const XmlElement&) override {
    return std::make_unique<SessionDescription>();
  }
  std::unique_ptr<XmlElement> TranslateSessionDescription(const SessionDescription&) override {
    return std::make_unique<XmlElement>(xmpp::QName(kType, "description"), xmpp::kDeclareNamespace);
  }

  const std::string jid_;
  test::FakeNetworks networks_;
  BasicPortAllocator allocator_{&networks_};
  SessionManager manager_;
  // Declared last and so destroyed first, before the manager that the posted calls would use.
  base::MessageHandler calls_;
};

struct Sides {
  Sides(const char* ip, const char* other_ip, base::Thread* signaling, base::Thread* worker)
      : caller("a@example.com/1", ip, signaling, worker),
        callee("b@example.com/1", other_ip, signaling, worker) {
    caller.peer = &callee;
    callee.peer = &caller;
  }
  // The callee is destroyed before the caller. Without this, a stanza that the caller sends while
  // it goes down would be posted to a side that no longer exists.
  ~Sides() { caller.peer = callee.peer = nullptr; }

  Side caller;
  Side callee;
};

// Writes the byte pattern to its stream and checks what it reads, as the events tell it to.
struct End : base::HasSlots {
  void Open(base::Thread* stream_thread, Session* owner) {
    session = owner;
    // The weak pointer stays behind when a test drops the shared one, and shows whether the
    // channel has really been freed.
    alive = channel = PseudoTcpChannel::Create(stream_thread, session);
    stream = channel->GetStream();
    stream->SignalEvent.Connect(this, [this](auto*, int mask, int error) {
      events.push_back(mask);
      if (mask & base::kStreamClose) close_error = error;
      // One event can carry several flags, so each is tested by itself. Write(0) raises no target;
      // it continues a write that was blocked earlier.
      if (mask & base::kStreamWrite) Write(0);
      if ((mask & base::kStreamRead) && reading) ReadOnce();
    });
  }
  void Write(uint64_t more) {
    wanted += more;
    // The count is added only after a successful write, because a blocked one returns before the
    // increment. The next write event then goes on from the same offset.
    for (size_t count = 0; written < wanted; written += count) {
      const std::string_view data = test::BytePattern(written, wanted - written);
      if (stream->Write(data.data(), data.size(), &count, nullptr) != StreamResult::kSuccess)
        return;
    }
  }
  // Reads at most 10,000 bytes for each event, so the stream has to raise another one when more is
  // left.
  void ReadOnce() {
    std::string buffer(10'000, '\0');
    size_t count = 0;
    if (stream->Read(buffer.data(), buffer.size(), &count, nullptr) != StreamResult::kSuccess)
      return;
    // The pattern depends on the offset, so lost, repeated or swapped bytes show up. Only the
    // start is compared, as the rest of the buffer is still zero.
    EXPECT_TRUE(buffer.starts_with(test::BytePattern(received, count))) << received;
    received += count;
  }

  Session* session = nullptr;
  std::shared_ptr<PseudoTcpChannel> channel;
  std::weak_ptr<PseudoTcpChannel> alive;
  std::unique_ptr<base::StreamInterface> stream;
  bool reading = true;
  uint64_t wanted = 0;
  uint64_t written = 0;
  uint64_t received = 0;
  std::vector<int> events;
  // Empty until a close event comes. That keeps "not closed yet" apart from an orderly close,
  // whose error is 0.
  std::optional<int> close_error;
};

class PseudoTcpChannelTest : public testing::Test {
 protected:
  PseudoTcpChannelTest() { simulation_.network().default_path() = {.delay_ms = 10, .mtu = 1492}; }

  void Negotiate() {
    a_.Open(simulation_.thread(), sides_.caller.Call());
    // No time needs to pass, but the posted offer must be delivered before the callee has a
    // session under this id.
    simulation_.RunFor(0);
    b_.Open(simulation_.thread(), sides_.callee.manager().GetSession(a_.session->id()));
  }
  void Connect() {
    Negotiate();
    ASSERT_TRUE(a_.channel->Connect("tcp") && b_.channel->Connect("tcp"));
    EXPECT_FALSE(a_.channel->Connect("again"));
    EXPECT_EQ(a_.stream->GetState(), StreamState::kOpening);
    ASSERT_TRUE(simulation_.RunUntil([&] { return !a_.events.empty() && !b_.events.empty(); }));
    // Each side hears of the connection in a single event. Taking the lists out also empties them,
    // so a test sees only what happens after this point.
    EXPECT_THAT(std::exchange(a_.events, {}), ElementsAre(7));
    EXPECT_THAT(std::exchange(b_.events, {}), ElementsAre(7));
    EXPECT_EQ(b_.stream->GetState(), StreamState::kOpen);
  }
  // Hands a packet to the second End as though it had just arrived, with no delay or loss on the
  // way.
  void Inject(const std::string& packet) {
    TransportChannel* channel = b_.session->GetChannel("tcp");
    channel->PacketReceived(channel, packet);
  }

  test::CapturedLog silence_;
  test::Simulation simulation_;
  Sides sides_{"10.0.0.1", "10.0.0.2", simulation_.thread(), simulation_.thread()};
  // The Ends come after the sides and so are destroyed first, while the sessions under their
  // streams still exist.
  End a_;
  End b_;
};

class PseudoTcpChannelVersionTest : public PseudoTcpChannelTest,
                                    public testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Versions, PseudoTcpChannelVersionTest, testing::Values(0, 1, 2));

TEST_P(PseudoTcpChannelVersionTest, CarriesBothWaysWithThePeersEngineAndThePathsMtu) {
  sides_.caller.version_heard = sides_.callee.version_heard = std::to_string(GetParam());
  std::vector<std::pair<uint32_t, int>> connects;
  size_t largest = 0;
  simulation_.network().set_filter([&](const test::Datagram& datagram) {
    largest = std::max(largest, datagram.data.size());
    if (datagram.data.size() == Segment::kHeaderSize + 1) {
      connects.emplace_back(datagram.from.ip() & 0xFF, Segment::Parse(datagram.data)->window);
    }
    return true;
  });
  Connect();
  // Version 0 offers 61,440. For the others the integer division gives 48,639.
  EXPECT_EQ(connects.front(), std::pair(1U, GetParam() == 0 ? 61'440 : 389'119 / 8));

  simulation_.network().default_path().loss = 0.03;
  a_.Write(1'000'000);
  b_.Write(500'000);
  EXPECT_TRUE(simulation_.RunUntil([&] { return b_.received == 1'000'000; }));
  EXPECT_EQ(largest, 1400U);
  // The path narrows while the connection is in use, so packets of the size that worked until now
  // no longer fit. The new data arrives only if the sender goes down to smaller ones.
  simulation_.network().default_path().mtu = 600;
  b_.Write(500'000);
  EXPECT_TRUE(simulation_.RunUntil([&] { return a_.received == 1'000'000; }, 600'000));
}

TEST_F(PseudoTcpChannelTest, ArrivalsShareOneReadEvent) {
  Connect();
  b_.reading = false;
  // Each packet carries one byte, and sequence number 1 matches offset 0 of the pattern, so number
  // 3 brings the byte at offset 2. The second read after each packet finds nothing and leaves the
  // stream waiting for more. As no simulated time passes in the loop, the three arrivals must end
  // up in one event.
  for (uint32_t seq : {1, 2, 3}) {
    std::string packet(Segment::kHeaderSize, '\0');
    Segment{.seq = seq, .ack = 1, .window = 1000}.WriteHeader(packet.data());
    Inject(packet.append(test::BytePattern(seq - 1, 1)));
    b_.ReadOnce();
    b_.ReadOnce();
  }
  simulation_.RunFor(0);
  EXPECT_EQ(b_.received, 3U);
  EXPECT_THAT(b_.events, ElementsAre(base::kStreamRead));
}

TEST_F(PseudoTcpChannelTest, AClosedStreamDeliversWhatWasWrittenAndThenFreesItsChannel) {
  Connect();
  simulation_.network().default_path().loss = 0.1;
  // The stream has to take all 400,000 bytes in this call, because it is deleted next and nothing
  // is left to continue the write.
  a_.Write(400'000);
  a_.stream.reset();
  EXPECT_EQ(a_.channel->stream(), nullptr);
  // From here on the test holds no reference, so the channel must keep itself alive until its data
  // is delivered.
  a_.channel.reset();
  EXPECT_TRUE(simulation_.RunUntil([&] { return a_.alive.expired(); }));
  simulation_.RunFor(0);
  EXPECT_EQ(b_.received, 400'000U);
  EXPECT_EQ(a_.session->GetChannel("tcp"), nullptr);
}

TEST_F(PseudoTcpChannelTest, TwoWritersThatCloseWithoutReadingBothFinish) {
  Connect();
  a_.reading = b_.reading = false;
  a_.Write(kEndless);
  b_.Write(kEndless);
  // Ten seconds are enough to fill the buffers both ways. After that neither side can count on the
  // other to make room, and closing must still come to an end.
  simulation_.RunFor(10'000);
  a_.stream.reset();
  b_.stream.reset();
  EXPECT_TRUE(simulation_.RunUntil(
      [&] { return !a_.session->GetChannel("tcp") || !b_.session->GetChannel("tcp"); }));
}

TEST_F(PseudoTcpChannelTest, WhatWasReceivedOutlivesTheSession) {
  Connect();
  b_.reading = false;
  a_.Write(25'000);
  simulation_.RunFor(1000);
  a_.session->Terminate();
  simulation_.RunFor(1000);
  EXPECT_EQ(a_.close_error, 0);
  // The side with unread data is not told of the close yet, or it would take the stream for
  // finished and lose those bytes.
  EXPECT_FALSE(b_.close_error);
  EXPECT_EQ(b_.stream->GetState(), StreamState::kOpen);

  b_.reading = true;
  // The read event has already gone by while reading was off, so the first read is made by hand.
  // With 10,000 bytes at a time, 25,000 take at least three reads, and the close comes after the
  // last.
  b_.ReadOnce();
  simulation_.RunFor(0);
  EXPECT_EQ(b_.received, 25'000U);
  EXPECT_EQ(b_.close_error, 0);
  EXPECT_EQ(b_.stream->Write("x", 1, nullptr, nullptr), StreamResult::kBlock);
  EXPECT_FALSE(b_.channel->Connect("again"));
}

TEST_F(PseudoTcpChannelTest, AStreamThatIsTakenLateHearsWhatHasHappened) {
  Connect();
  std::shared_ptr<PseudoTcpChannel> late[2];
  for (const End* end : {&a_, &b_}) {
    // A second channel on the same session. The comparison picks the slot: 0 for the first End, 1
    // for the second.
    late[end == &b_] = PseudoTcpChannel::Create(simulation_.thread(), end->session);
    late[end == &b_]->Connect("late");
  }
  // Takes the stream only now and returns the mask of the last event that it hears. The stream is
  // deleted again on return, before the slots that its signal points to.
  const auto first_event = [this](PseudoTcpChannel& channel) {
    base::HasSlots slots;
    int heard = 0;
    const auto stream = channel.GetStream();
    stream->SignalEvent.Connect(&slots, [&](auto*, int events, int) { heard = events; });
    simulation_.RunFor(0);
    return heard;
  };
  simulation_.RunFor(10'000);
  EXPECT_TRUE(first_event(*late[0]) & base::kStreamOpen);
  a_.session->Terminate();
  simulation_.RunFor(1000);
  // The session was over before anyone took this stream, so the close is all that it may report.
  EXPECT_EQ(first_event(*late[1]), base::kStreamClose);
}

TEST_F(PseudoTcpChannelTest, AResetClosesOnceAndItsListenerMayDeleteTheStream) {
  Connect();
  std::string reset(Segment::kHeaderSize, '\0');
  Segment{.flags = Segment::kResetFlag}.WriteHeader(reset.data());
  Inject(reset);
  // The state changes at once, whereas the listener hears of it only when the thread runs again.
  // The steps below make use of that gap.
  EXPECT_EQ(b_.stream->GetState(), StreamState::kClosed);
  int error = 0;
  EXPECT_EQ(b_.stream->Write("x", 1, nullptr, &error), StreamResult::kError);
  EXPECT_EQ(error, 10057);

  // Runs after the End's own listener, for the same event, and deletes the stream from inside its
  // signal. Channel pointer and session are given up before that event is delivered, so the event
  // must not depend on either.
  b_.stream->SignalEvent.Connect(&b_, [&](auto*, int, int) { b_.stream.reset(); });
  b_.channel.reset();
  sides_.callee.manager().DestroySession(b_.session);
  simulation_.RunFor(0);
  EXPECT_THAT(b_.events, ElementsAre(base::kStreamClose));
  EXPECT_EQ(b_.close_error, 10054);
  EXPECT_TRUE(b_.alive.expired());
}

TEST_F(PseudoTcpChannelTest, AStreamThatWasNeverConnectedBlocksUntilItIsClosed) {
  Negotiate();
  EXPECT_EQ(a_.channel->stream(), a_.stream.get());
  // The stream is handed out once; a second request gets null.
  EXPECT_EQ(a_.channel->GetStream(), nullptr);
  char byte = 0;
  EXPECT_EQ(a_.stream->Read(&byte, 1, nullptr, nullptr), StreamResult::kBlock);
  // The stream has no size to tell and cannot be rewound, but a request to reserve space is
  // answered with true.
  EXPECT_FALSE(a_.stream->GetSize() || a_.stream->Rewind() || !a_.stream->ReserveSize(1));
  a_.channel->SetAllocationOrder(true, true);

  a_.stream->Close();
  int error = 0;
  EXPECT_EQ(a_.stream->Read(&byte, 1, nullptr, &error), StreamResult::kError);
  EXPECT_EQ(error, 10057);
  EXPECT_EQ(a_.stream->GetState(), StreamState::kClosed);
  EXPECT_FALSE(a_.channel->Connect("tcp"));
  // A channel that never connected has nothing left to deliver, so the last reference frees it at
  // once.
  a_.channel.reset();
  EXPECT_TRUE(a_.alive.expired());
}

TEST_F(PseudoTcpChannelTest, RelayFirstRestartsTheSearchOnceUnlessForced) {
  Connect();
  // Waits until the channel is writable, sets the order and reports whether that made it
  // unwritable at once, which is the sign of a new search.
  const auto restarts = [&](bool relay_first, bool force) {
    TransportChannelImpl* channel = a_.session->GetChannelImpl("tcp");
    EXPECT_TRUE(simulation_.RunUntil([&] { return channel->writable(); }, 120'000));
    a_.channel->SetAllocationOrder(relay_first, force);
    EXPECT_THAT(channel->allocation_order(), ElementsAre(1, 0, 2, 3));
    return !channel->writable();
  };
  EXPECT_TRUE(restarts(false, false));
  EXPECT_FALSE(restarts(true, false));
  EXPECT_TRUE(restarts(true, true));
}

// Three real threads on loopback. The test's own thread is the stream thread.
class PseudoTcpChannelThreadTest : public testing::TestWithParam<size_t> {
 protected:
  struct Pair {
    End a;
    End b;
  };

  PseudoTcpChannelThreadTest() {
    signaling_.Start();
    worker_.Start();
    // The managers are built on the signaling thread, and the destructor takes them down there
    // too. The optional makes both possible.
    signaling_.Invoke([&] { sides_.emplace("127.0.0.1", "127.0.0.1", &signaling_, &worker_); });
  }
  ~PseudoTcpChannelThreadTest() override {
    signaling_.Invoke([&] { sides_.reset(); });
  }

  // Pumps the stream thread for up to two minutes of real time. The condition is evaluated once
  // more after the loop, so it must bear being called again after it was true.
  bool RunUntil(const std::function<bool()>& done) {
    const uint32_t start = base::Time();
    while (!done() && base::TimeDiff(base::Time(), start) < 120'000) own_.ProcessMessages(5);
    return done();
  }
  void Connect(Pair& pair) {
    signaling_.Invoke([&] { pair.a.Open(&own_, sides_->caller.Call()); });
    const auto open = [&] {
      if (pair.a.session->state() != Session::STATE_INPROGRESS) return false;
      pair.b.Open(&own_, sides_->callee.manager().GetSession(pair.a.session->id()));
      return pair.a.channel->Connect("tcp") && pair.b.channel->Connect("tcp");
    };
    bool opened = false;
    // The flag remembers success. RunUntil asks again after its loop, and a second Connect on the
    // same channels would fail.
    ASSERT_TRUE(RunUntil([&] { return opened = opened || signaling_.InvokeOr(false, open); }));
  }

  test::CapturedLog silence_;
  base::AutoThread own_;
  base::Thread signaling_;
  base::Thread worker_;
  std::optional<Sides> sides_;
};

// The step before which the worker is stopped; 3 is after all of them.
INSTANTIATE_TEST_SUITE_P(WorkerStops, PseudoTcpChannelThreadTest, testing::Range<size_t>(0, 4));

TEST_P(PseudoTcpChannelThreadTest, ComesApartInAnyOrderWhileBytesFlow) {
  enum Step { kDropPointer, kDeleteStream, kDestroySession };
  // One pair for each of the six orders of the three steps.
  std::array<Pair, 6> pairs;
  for (Pair& pair : pairs) {
    Connect(pair);
    pair.a.Write(kEndless);
    pair.b.Write(kEndless);
  }
  for (Pair& pair : pairs) {
    ASSERT_TRUE(RunUntil([&] { return std::min(pair.a.received, pair.b.received) > 1'000'000; }));
  }

  for (size_t round = 0; round < 3; ++round) {
    // With parameter 3 this never matches, so the worker runs through all the rounds.
    if (round == GetParam()) worker_.Stop();
    // The order starts afresh in each round and moves on once for each pair, so a pair keeps its
    // own order throughout. In round 1, for example, the first pair deletes its stream while the
    // second destroys its session.
    std::array order = {kDropPointer, kDeleteStream, kDestroySession};
    for (Pair& pair : pairs) {
      End& end = pair.a;
      if (order[round] == kDropPointer) end.channel.reset();
      if (order[round] == kDeleteStream) end.stream.reset();
      if (order[round] == kDestroySession) {
        signaling_.Invoke([&] { sides_->caller.manager().DestroySession(end.session); });
        // If the stream is still there it must hear an orderly close; if it was deleted earlier
        // there is nothing to wait for.
        EXPECT_TRUE(RunUntil([&] { return !end.stream || end.close_error == 0; }));
      }
      own_.ProcessMessages(2);
      std::next_permutation(order.begin(), order.end());
    }
  }
  for (Pair& pair : pairs) EXPECT_TRUE(pair.a.alive.expired());

  // The other ends lose their streams and their sessions at the same moment.
  base::MessageHandler call;
  // Posted and not invoked, so that the sessions go on the signaling thread while this thread
  // drops the channels and streams below.
  signaling_.Post(&call, [&] { sides_.reset(); });
  for (Pair& pair : pairs) {
    pair.b.channel.reset();
    pair.b.stream.reset();
  }
  for (Pair& pair : pairs) EXPECT_TRUE(RunUntil([&] { return pair.b.alive.expired(); }));
  // Waits for the signaling thread to get past the posted call, which refers to objects on this
  // stack and in the fixture.
  signaling_.Invoke([] {});
}

TEST(LoopbackNetworksTest, EndWithLocalhost) {
  const std::vector<base::Network>& networks = GetLoopbackNetworkList();
  EXPECT_EQ(networks.back().name(), "localhost");
  EXPECT_EQ(networks.back().ip(), 0x7F000001U);
  // The same list is returned each time, so references to its entries can be kept.
  EXPECT_EQ(&networks, &GetLoopbackNetworkList());
}

}  // namespace
}  // namespace p2p
