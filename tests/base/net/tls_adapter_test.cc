// The adapter's states and buffers, over an engine whose records can be read. Real TLS is tested in
// the lab.

#include "base/net/tls_adapter.h"

#include <gmock/gmock.h>

#include <optional>

#include "base/thread/thread.h"
#include "tests/support/scripted_socket.h"

namespace base {
namespace {

using testing::EndsWith;

constexpr int kProviderError = -77;

// A record is its text and a semicolon.
class ToyEngine : public TlsEngine {
  static std::optional<std::string> TakeRecord(std::string* input) {
    const size_t end = input->find(';');
    if (end == std::string::npos) return std::nullopt;
    std::string record = input->substr(0, end);
    input->erase(0, end + 1);
    return record;
  }

  int Start(const std::string& host_name, bool verify, std::string* output) override {
    *output += (verify ? "hello " : "careless ") + host_name + ";";
    return host_name == "bad" ? kProviderError : 0;
  }
  int Handshake(std::string* input, std::string* output, bool* done) override {
    const std::optional<std::string> record = TakeRecord(input);
    *done = record == "welcome";
    if (*done) *output += "finished;";
    return record == "bad" ? kProviderError : 0;
  }
  int Encrypt(std::string_view plain, std::string* output) override {
    *output += std::string(plain) + ";";
    return plain == "bad" ? kProviderError : 0;
  }
  int Decrypt(std::string* input, std::string* plain, std::string* output) override {
    while (const std::optional<std::string> record = TakeRecord(input)) {
      if (record == "bad") return kProviderError;
      *(record == "rekey" ? output : plain) += *record;
    }
    return 0;
  }
  void Shutdown() override {}
};

class ToyAdapter : public TlsAdapter {
  using TlsAdapter::TlsAdapter;
  std::unique_ptr<TlsEngine> CreateEngine() override { return std::make_unique<ToyEngine>(); }
};

class TlsAdapterTest : public testing::Test {
 protected:
  void StartHandshake() {
    far_->CompleteConnect();
    ASSERT_EQ(socket_->StartSSL("host", false), 0);
    journal_.Take();
  }
  void Establish() {
    StartHandshake();
    far_->Deliver("welcome;");
    far_->TakeSent();
    ASSERT_EQ(Events(), "connect");
  }
  std::string Events() {
    for (Message message; thread_.Get(&message, 0);) thread_.Dispatch(message);
    return journal_.Take();
  }

  AutoThread thread_;
  test::ScriptedSocket* const far_ = new test::ScriptedSocket;
  std::unique_ptr<SSLAdapter> socket_ =
      std::make_unique<ToyAdapter>(std::unique_ptr<AsyncSocket>(far_));
  test::SocketJournal journal_{socket_.get()};
};

TEST_F(TlsAdapterTest, PassesBytesThroughUntilStartedAndNoneDuringTheHandshake) {
  ASSERT_TRUE(InitializeSSL());
  far_->CompleteConnect();
  far_->Deliver("plain");
  socket_->Send("starttls ", 9);
  EXPECT_EQ(Events(), "connect read(plain)");

  EXPECT_EQ(socket_->StartSSL("host", false), 0);
  EXPECT_EQ(socket_->StartSSL("other", false), 1247);
  EXPECT_EQ(socket_->Send("secret", 6), -1);
  EXPECT_TRUE(socket_->IsBlocking());
  far_->Deliver("wel");
  far_->SignalWriteEvent(far_);
  EXPECT_EQ(socket_->GetState(), SocketState::kConnecting);
  EXPECT_EQ(Events(), "");

  far_->Deliver("come;early;sp");
  EXPECT_EQ(Events(), "connect read(early)");
  EXPECT_EQ(socket_->GetState(), SocketState::kConnected);
  far_->Deliver("li");
  EXPECT_EQ(Events(), "");
  far_->Deliver("t;rekey;");
  EXPECT_EQ(Events(), "read(split)");
  EXPECT_EQ(far_->TakeSent(), "starttls hello host;finished;rekey");
}

TEST_F(TlsAdapterTest, WaitsForTheConnectionAndRestartsOnlyWhenAsked) {
  socket_->SetIgnoreBadCert(true);
  Establish();
  socket_->Close();
  far_->CompleteConnect();
  EXPECT_EQ(Events(), "connect");
  socket_->Close();

  ASSERT_EQ(socket_->StartSSL("again", true), 0);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(far_->TakeSent(), "");
    far_->CompleteConnect();
    far_->Deliver("welcome;unread;half a rec");
    EXPECT_EQ(far_->TakeSent(), "careless again;finished;");
    socket_->Close();
    EXPECT_EQ(Events(), "connect");
  }
}

TEST_F(TlsAdapterTest, TakesASendWholeAndSignalsWhenItHasLeft) {
  Establish();
  far_->send_room = 2;
  EXPECT_EQ(socket_->Send("abcdef", 6), 6);
  EXPECT_EQ(socket_->Send("gh", 2), 2);
  for (const char* events : {"", "", "write"}) {
    far_->send_room = 3;
    far_->SignalWriteEvent(far_);
    EXPECT_EQ(Events(), events);
  }
  EXPECT_EQ(far_->TakeSent(), "abcdef;gh;");
}

TEST_F(TlsAdapterTest, HoldsTheCloseBackUntilASlowReaderHasEverything) {
  Establish();
  journal_.read_size = 2;
  far_->Deliver("abcde;");
  far_->SignalCloseEvent(far_, SocketError::kAborted);
  far_->Close();
  EXPECT_EQ(socket_->GetState(), SocketState::kConnected);

  far_->send_room = 0;
  far_->send_error = SocketError::kReset;
  EXPECT_EQ(socket_->Send("reply", 5), -1);
  EXPECT_EQ(Events(), "read(ab) read(cd) read(e) close(0)");
}

TEST_F(TlsAdapterTest, DeliversRecordsThatCameTogetherWithTheEndOfTheStream) {
  Establish();
  far_->receive_error = SocketError::kReset;
  far_->Deliver("last;words;");
  far_->SignalCloseEvent(far_, 0);
  EXPECT_EQ(Events(), "read(lastwords) close(0)");
}

// A host that lags must not make the adapter pull the whole flood in at once: the network holds
// what the host has not come to yet, and the poller reports it again.
TEST_F(TlsAdapterTest, TakesAFloodAPieceAtATimeAndClosesBehindItsLastByte) {
  Establish();
  std::string flood, plain;
  for (int i = 0; flood.size() < (4 << 20); ++i) {
    const std::string record = std::to_string(i) + std::string(1000, '.');
    flood += record + ";";
    plain += record;
  }
  journal_.read_size = 0;
  std::string received;
  size_t most_held = 0;
  bool closed = false;
  socket_->SignalReadEvent.Connect(&journal_, [&](AsyncSocket*) {
    EXPECT_FALSE(closed);
    most_held = std::max(most_held, flood.size() - far_->incoming.size() - received.size());
    char block[4096];
    for (int count = 0; (count = socket_->Recv(block, sizeof block)) > 0;) {
      received.append(block, count);
    }
  });
  socket_->SignalCloseEvent.Connect(&journal_, [&](AsyncSocket*, int) { closed = true; });

  far_->receive_error = SocketError::kReset;
  EXPECT_TRUE(far_->Deliver(flood));
  far_->SignalCloseEvent(far_, 0);
  EXPECT_THAT(Events(), EndsWith("read() close(0)"));
  EXPECT_TRUE(received == plain);
  EXPECT_LE(most_held, 256u << 10);
}

TEST_F(TlsAdapterTest, DeliversThemAlsoRightBehindTheHandshake) {
  StartHandshake();
  far_->receive_error = SocketError::kReset;
  far_->Deliver("welcome;bye;");
  EXPECT_EQ(Events(), "connect read(bye) close(0)");
  far_->SignalCloseEvent(far_, 0);
  EXPECT_EQ(Events(), "");
}

TEST_F(TlsAdapterTest, DeliversThemAlsoWhenASendFindsThePeerGoneFirst) {
  Establish();
  far_->incoming = "goodbye;";
  far_->send_room = 0;
  far_->send_error = SocketError::kAborted;
  EXPECT_EQ(socket_->Send("late", 4), -1);
  EXPECT_EQ(socket_->GetError(), SocketError::kAborted);
  EXPECT_EQ(Events(), "read(goodbye) close(0)");
}

TEST_F(TlsAdapterTest, ReportsEachFailureOnceAndStaysFailedUntilClosed) {
  const struct {
    std::function<void()> provoke;
    const char* events;
    int error;
  } kCases[] = {
      {[&] {
         socket_->StartSSL("bad", false);
         far_->CompleteConnect();
       },
       "close(-77)", kProviderError},
      {[&] {
         far_->CompleteConnect();
         EXPECT_EQ(socket_->StartSSL("bad", false), kProviderError);
       },
       "connect close(0)", kProviderError},
      {[&] { StartHandshake(), far_->Deliver("bad;"); }, "close(-77)", kProviderError},
      {[&] { Establish(), far_->Deliver("bad;"); }, "close(-77)", kProviderError},
      {[&] { Establish(), socket_->Send("bad", 3); }, "close(0)", kProviderError},
      {[&] {
         StartHandshake();
         far_->receive_error = SocketError::kReset;
         far_->Deliver("wel");
       },
       "close(10054)", SocketError::kReset},
      {[&] {
         Establish();
         far_->send_room = 0;
         socket_->Send("stuck", 5);
         far_->send_error = SocketError::kAborted;
         far_->SignalWriteEvent(far_);
       },
       "close(10053)", SocketError::kAborted},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(&test - kCases);
    far_->receive_error = SocketError::kWouldBlock;
    test.provoke();
    far_->TakeSent();
    far_->Deliver("welcome;ignored;");
    far_->SignalCloseEvent(far_, 0);
    EXPECT_EQ(Events(), test.events);
    char byte = 0;
    EXPECT_EQ(socket_->Recv(&byte, 1), -1);
    EXPECT_EQ(socket_->Send("secret", 6), -1);
    EXPECT_EQ(socket_->GetError(), test.error);
    EXPECT_EQ(far_->TakeSent(), "");
    socket_->Close();
  }
}

TEST_F(TlsAdapterTest, MayBeDestroyedByItsConnectEventWithAReminderUnderWay) {
  StartHandshake();
  socket_->SignalConnectEvent.Connect(&journal_, [&](AsyncSocket*) { socket_.reset(); });
  far_->receive_error = SocketError::kReset;
  EXPECT_FALSE(far_->Deliver("welcome;data;"));
  EXPECT_EQ(Events(), "connect");
}

}  // namespace
}  // namespace base
