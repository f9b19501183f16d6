/*
 * Exercises the streams over memory, strings, files and sockets, and the adapters wrapped around
 * them, through the interface they share. Trickle forces short transfers and a refusal at a chosen
 * byte, which puts the loops that finish partial reads and writes to work. EventRecorder keeps the
 * masks and errors that a stream signals, in order. ReadUpTo and Put shorten the calls, the first
 * giving up the result and the second the count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "base/io/file_stream.h"
#include "base/io/memory_stream.h"
#include "base/io/socket_stream.h"
#include "base/io/stream_adapter.h"
#include "tests/support/scripted_socket.h"
#include "tests/support/temp_folder.h"

namespace base {
namespace {

using enum StreamResult;
using testing::ElementsAre;
using testing::Pair;

// Moves three bytes at a time, and answers `afterwards` once its allowance is used up.
class Trickle : public StringStream {
 public:
  Trickle(std::string& text, size_t allowance, StreamResult afterwards)
      : StringStream(text), allowance(allowance), afterwards_(afterwards) {}

  StreamResult Read(void* buffer, size_t size, size_t* count, int* error) override {
    if (allowance == 0) return Refuse(error);
    return StringStream::Read(buffer, Grant(size), count, error);
  }
  StreamResult Write(const void* data, size_t size, size_t* count, int* error) override {
    if (allowance == 0) return Refuse(error);
    return StringStream::Write(data, Grant(size), count, error);
  }

  size_t allowance;

 private:
  // Takes the granted bytes off the allowance before they are moved, so a read that meets the end
  // of the text is charged too. Asked for 10, 7 and 4 bytes with an allowance of 7, it grants 3, 3
  // and 1.
  size_t Grant(size_t size) {
    size = std::min<size_t>({size, allowance, 3});
    allowance -= size;
    return size;
  }
  StreamResult Refuse(int* error) {
    return afterwards_ == kError ? Failed(ENOSPC, error) : afterwards_;
  }

  const StreamResult afterwards_;
};

// The handler captures this, so a recorder has to stay where it was built. An event must name the
// observed stream as its sender, which catches an adapter that passes on the inner one.
struct EventRecorder : HasSlots {
  explicit EventRecorder(StreamInterface* stream) {
    stream->SignalEvent.Connect(this, [this, stream](StreamInterface* sender, int mask, int error) {
      EXPECT_EQ(sender, stream);
      events.emplace_back(mask, error);
    });
  }

  std::vector<std::pair<int, int>> events;
};

// The size goes in as the request and comes back as the count read, so a stream that ends or
// blocks early gives a shorter text.
std::string ReadUpTo(StreamInterface& stream, size_t size) {
  std::string text(size, '\0');
  stream.ReadAll(text.data(), size, &size);
  return text.substr(0, size);
}

StreamResult Put(StreamInterface& stream, std::string_view text) {
  return stream.WriteAll(text.data(), text.size());
}

TEST(StreamTest, WriteAllReportsHowFarItGot) {
  std::string text;
  Trickle stream(text, 7, kBlock);
  size_t count = 0;
  EXPECT_EQ(stream.WriteAll("0123456789", 10, &count), kBlock);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(text, "0123456");
  // The allowance is spent, so Write would refuse: WriteAll must succeed on nothing without
  // calling it.
  EXPECT_EQ(Put(stream, ""), kSuccess);
}

TEST(StreamTest, ReadLineTakesNothingBeyondTheLine) {
  MemoryStream stream("ab\r\n\ncd");
  // Only the line feed ends a line and is dropped, so the carriage return stays. An empty line is
  // not the end, nor is a last line without a line feed.
  for (const char* expected : {"ab\r", "", "cd"}) {
    std::string line;
    EXPECT_EQ(stream.ReadLine(&line), kSuccess);
    EXPECT_EQ(line, expected);
  }
  std::string line;
  EXPECT_EQ(stream.ReadLine(&line), kEndOfStream);
}

TEST(StreamTest, FlowCopiesInPassesUntilEitherSideFails) {
  // The buffer holds 4 bytes and is filled before it is written. With 6 readable, the first pass
  // copies 0123, the second gets 45 and then blocks, and these two never reach the sink. Eight
  // bytes end exactly on a pass and still count as success. A sink that refuses at once is noticed
  // even with an empty source.
  const struct {
    std::string source;
    size_t readable, writable;
    StreamResult result;
    std::string_view copied;
  } cases[] = {{"0123456789", 99, 99, kSuccess, "0123456789"},
               {"01234567", 99, 99, kSuccess, "01234567"},
               {"0123456789", 6, 99, kBlock, "0123"},
               {"0123456789", 99, 9, kError, "012345678"},
               {"", 99, 0, kError, ""}};
  // Copied because Trickle takes a string it may change, while the cases are const.
  for (auto c : cases) {
    std::string copied;
    Trickle source(c.source, c.readable, kBlock);
    Trickle sink(copied, c.writable, kError);
    char buffer[4];
    EXPECT_EQ(Flow(&source, buffer, &sink), c.result) << c.copied;
    EXPECT_EQ(copied, c.copied);
  }
}

TEST(MemoryStreamTest, GrowsAndOverwritesAtItsPosition) {
  MemoryStream stream;
  Put(stream, "a");
  EXPECT_EQ(stream.capacity(), 256u);
  // Fills the 256 bytes exactly; ten more from position 250 end at 260 and double the capacity.
  Put(stream, std::string(255, 'b'));
  ASSERT_TRUE(stream.SetPosition(250));
  Put(stream, "0123456789");
  EXPECT_EQ(stream.capacity(), 512u);
  EXPECT_FALSE(stream.SetPosition(261));
  stream.Rewind();
  Put(stream, "xy");
  EXPECT_EQ(stream.GetSize(), 260u);
  EXPECT_EQ(ReadUpTo(stream, 999), std::string(248, 'b') + "0123456789");

  stream.SetData("abc", 3);
  EXPECT_EQ(stream.GetPosition(), 3u);
  char c = 0;
  int error = 0;
  EXPECT_EQ(stream.Read(&c, 1, nullptr, &error), kEndOfStream);
  EXPECT_EQ(error, kStreamRefused);
}

TEST(MemoryStreamTest, RefusesASizeThatCannotBeHeld) {
  MemoryStream stream("kept");
  int error = 0;
  EXPECT_FALSE(stream.ReserveSize(uint64_t{1} << 63));
  // The refusal has to come before the source is read, which holds nothing but its terminator.
  EXPECT_EQ(stream.Write("", SIZE_MAX, nullptr, &error), kError);
  EXPECT_EQ(error, ENOMEM);
  EXPECT_TRUE(stream.ReserveSize(5));
  EXPECT_EQ(stream.capacity(), 5u);
  EXPECT_EQ(stream.data(), "kept");
}

TEST(MemoryStreamTest, ConstStringsAndTheNullStreamGoOneWay) {
  const std::string text = "abc";
  StringStream reader(text);
  EXPECT_EQ(Put(reader, "d"), kError);
  EXPECT_FALSE(reader.ReserveSize(9));
  EXPECT_EQ(ReadUpTo(reader, 9), "abc");
  EXPECT_TRUE(reader.Rewind());

  NullStream null;
  char buffer[2];
  EXPECT_EQ(Flow(&reader, buffer, &null), kSuccess);
  EXPECT_EQ(null.Read(buffer, 1, nullptr, nullptr), kError);
}

TEST(FileStreamTest, MixesReadsWritesAndSeeksWithAnyBuffering) {
  const test::TempFolder folder;
  // No buffer, one smaller than the ten bytes written, and one that holds them all.
  for (const size_t buffer_size : {0, 4, 100}) {
    SCOPED_TRACE(buffer_size);
    FileStream file(buffer_size);
    ASSERT_TRUE(file.Open(folder.Text("\xC3\xA4"), "w+b"));
    Put(file, "0123456789");
    EXPECT_EQ(file.GetSize(), 10u);
    EXPECT_TRUE(file.SetPosition(2));
    EXPECT_EQ(ReadUpTo(file, 2), "23");
    // Reading and writing alternate here without a seek between them, which C streams do not
    // allow, so the class has to keep the position right itself: ab replaces 45, c replaces 7 and
    // d replaces 8.
    Put(file, "ab");
    EXPECT_EQ(ReadUpTo(file, 1), "6");
    Put(file, "c");
    EXPECT_EQ(file.GetPosition(), 8u);
    Put(file, "d");
    file.Close();
    EXPECT_EQ(file.GetWriteError(), 0);
    EXPECT_EQ(folder.Read("\xC3\xA4"), "0123ab6cd9");
  }
}

TEST(FileStreamTest, AReaderSeesWhatAnUnbufferedWriterAppends) {
  const test::TempFolder folder;
  const std::string path = folder.Write("file", "a");
  FileStream writer(100);
  FileStream reader;
  ASSERT_TRUE(writer.Open(path, "ab+"));
  ASSERT_TRUE(reader.Open(path, "rb"));
  EXPECT_EQ(ReadUpTo(reader, 9), "a");
  Put(writer, "b");
  // Turning buffering off must also pass on a b that is still held back, or the reader would miss
  // it.
  ASSERT_TRUE(writer.DisableBuffering());
  Put(writer, "c");
  EXPECT_EQ(ReadUpTo(reader, 9), "bc");
  EXPECT_EQ(Put(reader, "d"), kError);
}

// Where no link stands in the way, the letters of our own change nothing else.
TEST(FileStreamTest, OpeningWithoutFollowingLinksReadsWritesAndAppendsAsUsual) {
  const test::TempFolder folder;
  const struct {
    const char* mode;
    const char* put;
    const char* after;
  } cases[] = {
      {"wbn", "new", "new"},
      {"w+np", "new", "new"},
      {"ab+n", "er", "older"},
      {"rbn", "", "old"},
  };
  for (const auto& [mode, put, after] : cases) {
    SCOPED_TRACE(mode);
    const std::string path = folder.Write("file", "old");
    FileStream file;
    ASSERT_TRUE(file.Open(path, mode));
    if (mode[0] == 'r') {
      EXPECT_EQ(ReadUpTo(file, 9), "old");
    }
    if (*put) Put(file, put);
    file.Close();
    EXPECT_EQ(folder.Read("file"), after);
  }
  FileStream file;
  EXPECT_FALSE(file.Open(folder.Text("file"), "wbxn"));
  ASSERT_TRUE(file.Open(folder.Text("fresh"), "wbxnp"));
  file.Close();
  EXPECT_EQ(folder.Read("fresh"), "");
}

TEST(FileStreamTest, AFailedOpenLeavesItClosed) {
  const test::TempFolder folder;
  const std::string path = folder.Write("file", "kept");
  // The last name has a null character inside. Cut there, it would be the path of the existing
  // file, and wb would empty it.
  const std::pair<std::string, const char*> cases[] = {{folder.Text("missing"), "rb"},
                                                       {folder.Text(), "rb"},
                                                       {path, "wbx"},
                                                       {path + '\0' + "x", "wb"}};
  FileStream file;
  for (const auto& [name, mode] : cases) {
    // Each round starts with an open file, so the failing Open must also have let go of the
    // earlier one.
    ASSERT_TRUE(file.OpenShare(path, "rb", FileShare::kDenyWrite));
    EXPECT_TRUE(file.Flush());
    int error = 0;
    EXPECT_FALSE(file.Open(name, mode, &error)) << name;
    EXPECT_NE(error, 0);
    EXPECT_EQ(file.GetState(), StreamState::kClosed);
  }
  EXPECT_EQ(Put(file, "x"), kEndOfStream);
  EXPECT_FALSE(file.Flush() || file.Rewind() || file.GetSize() || file.DisableBuffering());
  EXPECT_EQ(folder.Read("file"), "kept");
}

TEST(StreamAdapterTest, ForwardsOnlyWhileAttached) {
  LoggingAdapter adapter(std::make_unique<MemoryStream>("ab"), LogSeverity::kVerbose, "label");
  EventRecorder recorder(&adapter);
  EXPECT_EQ(ReadUpTo(adapter, 1), "a");
  // The read left the position at 1, so cd overwrites the b and makes acd, three bytes.
  EXPECT_EQ(Put(adapter, "cd"), kSuccess);
  EXPECT_EQ(adapter.GetSize(), 3u);
  adapter.stream()->SignalEvent(adapter.stream(), kStreamClose, 7);

  std::unique_ptr<StreamInterface> inner = adapter.Detach();
  inner->SignalEvent(inner.get(), kStreamWrite, 0);
  EXPECT_EQ(adapter.GetState(), StreamState::kClosed);
  EXPECT_EQ(Put(adapter, "e"), kEndOfStream);

  adapter.Attach(std::move(inner));
  adapter.stream()->SignalEvent(adapter.stream(), kStreamRead, 0);
  EXPECT_THAT(recorder.events, ElementsAre(Pair(kStreamClose, 7), Pair(kStreamRead, 0)));
}

TEST(StreamAdapterTest, ATapThatFailedOnceIsLeftAlone) {
  std::string text = "in";
  std::string tapped;
  // The tap takes 4 bytes: both of "in" and the first two of "out". Its failure stays hidden from
  // the writer and is remembered past the exchange of taps, so "more" goes to the main stream
  // alone.
  StreamTap stream(std::make_unique<StringStream>(text),
                   std::make_unique<Trickle>(tapped, 4, kError));
  EXPECT_EQ(ReadUpTo(stream, 9), "in");
  EXPECT_EQ(Put(stream, "out"), kSuccess);
  stream.DetachTap();
  stream.AttachTap(std::make_unique<StringStream>(tapped));
  EXPECT_EQ(Put(stream, "more"), kSuccess);

  int error = 0;
  EXPECT_EQ(stream.GetTapResult(&error), kError);
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(tapped, "inou");
  EXPECT_EQ(text, "inoutmore");
}

TEST(SocketStreamTest, FollowsTheSocketsStateAndEvents) {
  SocketStream stream(nullptr);
  EventRecorder recorder(&stream);
  EXPECT_EQ(Put(stream, "x"), kEndOfStream);
  stream.Attach(std::make_unique<test::ScriptedSocket>());
  auto& socket = static_cast<test::ScriptedSocket&>(*stream.socket());
  socket.Connect({});
  EXPECT_EQ(stream.GetState(), StreamState::kOpening);
  socket.CompleteConnect();
  EXPECT_EQ(stream.GetState(), StreamState::kOpen);
  socket.Deliver("a");
  socket.SignalWriteEvent(&socket);
  socket.SignalCloseEvent(&socket, SocketError::kReset);
  // The completed connect comes as one event, whose mask 7 already holds the 2 of reading and the
  // 4 of writing.
  EXPECT_THAT(recorder.events, ElementsAre(Pair(7, 0), Pair(2, 0), Pair(4, 0), Pair(8, 10054)));
  stream.Close();
  EXPECT_EQ(stream.GetState(), StreamState::kClosed);
}

TEST(SocketStreamTest, TranslatesTheSocketsResults) {
  SocketStream stream(std::make_unique<test::ScriptedSocket>());
  auto& socket = static_cast<test::ScriptedSocket&>(*stream.socket());
  socket.send_room = 2;
  EXPECT_EQ(Put(stream, "abc"), kBlock);
  EXPECT_EQ(socket.TakeSent(), "ab");

  socket.incoming = "de";
  char c = 0;
  int error = 0;
  // A read of no bytes must not be taken for the end, which a socket reports by receiving 0, as
  // EndedSocket does below.
  EXPECT_EQ(stream.Read(&c, 0, nullptr, nullptr), kSuccess);
  EXPECT_EQ(ReadUpTo(stream, 9), "de");
  EXPECT_EQ(stream.Read(&c, 1, nullptr, nullptr), kBlock);
  socket.receive_error = SocketError::kReset;
  EXPECT_EQ(stream.Read(&c, 1, nullptr, &error), kError);
  EXPECT_EQ(error, SocketError::kReset);

  struct EndedSocket : test::ScriptedSocket {
    int Recv(void*, size_t) override { return 0; }
  };
  stream.Attach(std::make_unique<EndedSocket>());
  EXPECT_EQ(stream.Read(&c, 1, nullptr, nullptr), kEndOfStream);
}

}  // namespace
}  // namespace base
