// What messaging costs a host, through the public interface and over real TLS.

#include <expat.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <semaphore>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "bench/figures.h"
#include "tests/lab/prosody.h"
#include "tests/lab/stream_server.h"
#include "tests/support/login_script.h"
#include "tests/support/recording_host.h"
#include "tests/support/stream_splitter.h"

namespace {

constexpr int kRounds = 7;
constexpr size_t kTlsRecordSize = 16 * 1024;

double ThreadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// `pattern` that many times, with "#" standing for the count so far.
std::string Repeat(int count, const std::string& pattern) {
  std::string text;
  for (int i = 0; i < count; ++i) text += test::ReplaceAll(pattern, "#", std::to_string(i));
  return text;
}

class Latch {
 public:
  void Open() { open_.release(); }
  void Await() {
    if (!open_.try_acquire_for(lab::kPatience)) throw lab::Error("the traffic has stalled");
  }

 private:
  std::binary_semaphore open_{0};
};

// What the server writes in its answers of the log-in: as they are, or as UTF-16 with a byte order
// mark before each stream's header.
enum class Encoding { kUtf8, kUtf16 };

std::string Utf16(std::string_view ascii) {
  std::string encoded;
  for (const char c : ascii) encoded.append({c, '\0'});
  return encoded;
}

std::string Encode(Encoding encoding, std::string_view text) {
  if (encoding == Encoding::kUtf8) return std::string(text);
  return (text.starts_with("<?xml") ? "\xFF\xFE" : "") + Utf16(text);
}

// A server that costs next to nothing, so that the figures are the library's.
class FastServer {
 public:
  // `roster` is the answer's items, and `traffic` follows the client's first presence, or the
  // release when it is `held`, in bytes as they are to be written.
  FastServer(std::string_view roster, std::string_view traffic, Encoding encoding = Encoding::kUtf8,
             bool held = false)
      : roster_(roster),
        traffic_(traffic),
        encoding_(encoding),
        held_(held),
        server_([this](lab::Connection& client) { Serve(client); }) {}

  uint16_t port() const { return server_.port(); }
  // Until a message with the body kLastBody has come.
  void AwaitLastMessage() { last_message_.Await(); }
  void ReleaseTraffic() { released_.Open(); }

  static constexpr char kLastBody[] = "!";

 private:
  void Serve(lab::Connection& client) {
    if (!ServeLogin(client)) return;
    if (held_) released_.Await();
    client.Write(traffic_);
    // One byte is never split between two reads, and nothing else that the client sends holds it.
    for (std::string bytes; !(bytes = client.Read()).empty();) {
      if (bytes.find(kLastBody) != std::string::npos) last_message_.Open();
      if (bytes.ends_with("</stream:stream>")) return;
    }
  }

  // Up to the first presence.
  bool ServeLogin(lab::Connection& client) {
    static const lab::Certificate certificate = lab::IssueCertificate();
    test::StreamSplitter splitter;
    test::LoginPlayer login;
    for (std::string bytes; !(bytes = client.Read()).empty();) {
      for (const std::string& piece : splitter.Feed(bytes)) {
        if (piece.starts_with("<presence")) return true;
        if (const auto answer = login.Answer(piece)) client.Write(Encode(encoding_, *answer));
        if (piece.starts_with("<starttls")) client.StartTls(certificate);
        if (piece.find("jabber:iq:roster") != std::string::npos) WriteRoster(client, piece);
      }
    }
    return false;
  }

  void WriteRoster(lab::Connection& client, std::string_view request) {
    client.Write(Encode(encoding_, "<iq type='result' id='" + test::AttributeOf(request, "id") +
                                       "'><query xmlns='jabber:iq:roster'>" + std::string(roster_) +
                                       "</query></iq>"));
  }

  const std::string_view roster_;
  const std::string_view traffic_;
  const Encoding encoding_;
  const bool held_;
  Latch released_;
  Latch last_message_;
  lab::StreamServer server_;
};

// Logs in, and waits for that many events of one number.
class CountingHost final : public IJNetWorkEvent {
 public:
  CountingHost(uint16_t port, int event, int count) : event_(event), missing_(count) {
    const tagJNetSettings settings = test::RecordingHost::Settings(lab::kServerName, port);
    network_->SetNetSettings(&settings);
    network_->SetEventSink(this);
  }
  ~CountingHost() { DestroyJNetWork(network_); }

  void LogInAndCount() {
    LogIn();
    counted_.Await();
  }
  void LogIn() {
    network_->Login(lab::Prosody::Jid("alice"), lab::Prosody::Password("alice"), "home",
                    JShow::kAvailable, JLoginFlag::kPlain);
  }
  void AwaitOnline() { online_.Await(); }
  void AwaitCount() { counted_.Await(); }
  // The first event that is counted keeps the library's thread that long, as a busy host would.
  void StallFirst(std::chrono::milliseconds stall) { stall_ = stall; }
  // For a stream that may be refused: a failure ends the count too.
  void CountUntilFailure() { until_failure_ = true; }

  void Say(const char* body) {
    const auto message = MakeRef<CMessageOperator>();
    message->m_to = "bob@lab.example";
    message->m_body = body;
    network_->PostCommand(JCommand::kMessage, 0, message.get(), /*timeout_seconds=*/30);
  }

  // What the library's thread has spent from going online, or from its start when it never did,
  // until the last event or a failure.
  double cpu_seconds() const { return cpu_seconds_; }

 private:
  void OnEvent(int event, int code, void* /*data*/) override {
    if (event == JEvent::kState && code == JState::kOnline) {
      cpu_seconds_ = ThreadCpuSeconds();
      online_.Open();
    }
    if (event != event_) return;
    if (stall_.count() > 0) std::this_thread::sleep_for(std::exchange(stall_, {}));
    if (--missing_ == 0) Stop();
  }
  void OnFailure(int /*failure*/, int /*code*/, void* /*data*/) override {
    if (until_failure_ && missing_ > 0) Stop();
  }
  void Stop() {
    missing_ = 0;
    cpu_seconds_ = ThreadCpuSeconds() - cpu_seconds_;
    counted_.Open();
  }

  IJNetWork* const network_ = CreateJNetWork();
  const int event_;
  int missing_;
  double cpu_seconds_ = 0;
  bool until_failure_ = false;
  std::chrono::milliseconds stall_{};
  Latch online_;
  Latch counted_;
};

// With handlers that do nothing.
double ExpatCpuSeconds(std::string_view stanzas) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetElementHandler(
      parser, [](void*, const char*, const char**) {}, [](void*, const char*) {});
  XML_SetCharacterDataHandler(parser, [](void*, const char*, int) {});
  const auto parse = [&](std::string_view text) {
    if (!XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_FALSE)) std::abort();
  };
  parse(test::LoginScript().header);
  const double start = ThreadCpuSeconds();
  for (size_t at = 0; at < stanzas.size(); at += kTlsRecordSize) {
    parse(stanzas.substr(at, kTlsRecordSize));
  }
  const double seconds = ThreadCpuSeconds() - start;
  XML_ParserFree(parser);
  return seconds;
}

constexpr int kFloodMessages = 200'000;

std::string ChatMessages() {
  return Repeat(kFloodMessages,
                "<message from='bob@lab.example/desk' to='alice@lab.example/home' type='chat' "
                "id='m#'><body>See you at #, then.</body></message>");
}

double ReceiveVersusExpat() {
  const std::string messages = ChatMessages();
  const auto receive = [&] {
    const FastServer server("", messages);
    CountingHost host(server.port(), JEvent::kMessage, kFloodMessages);
    host.LogInAndCount();
    return host.cpu_seconds();
  };
  return bench::MedianRatio(kRounds, receive, [&] { return ExpatCpuSeconds(messages); });
}

// In /proc/self/status, in KiB.
long StatusField(std::string_view name) {
  std::ifstream status("/proc/self/status");
  for (std::string word; status >> word;) {
    if (long kib = 0; word == name && status >> kib) return kib;
  }
  throw lab::Error("no " + std::string(name) + " in /proc/self/status");
}

// The peak of the process's memory while the messages of ReceiveVersusExpat arrive faster than
// the host takes them, above what it held when idle after the log-in, in MiB.
double FloodRssGrowthMib() {
  constexpr std::chrono::milliseconds kHostStall(200);
  const std::string messages = ChatMessages();
  FastServer server("", messages, Encoding::kUtf8, /*held=*/true);
  CountingHost host(server.port(), JEvent::kMessage, kFloodMessages);
  host.StallFirst(kHostStall);
  host.LogIn();
  host.AwaitOnline();
  // What the figures before have freed must not hide what this one takes, and the peak is counted
  // from what the process holds now.
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const long idle_kib = StatusField("VmRSS:");
  server.ReleaseTraffic();
  host.AwaitCount();
  return static_cast<double>(StatusField("VmHWM:") - idle_kib) / 1024;
}

double PostSeconds(int messages) {
  FastServer server("", "<message type='chat'><body>Go</body></message>");
  CountingHost host(server.port(), JEvent::kMessage, 1);
  host.LogInAndCount();
  return bench::Seconds([&] {
    for (int i = 1; i < messages; ++i) host.Say("See you at eight, then.");
    host.Say(FastServer::kLastBody);
    server.AwaitLastMessage();
  });
}

double LoginSeconds(int contacts) {
  const std::string roster = Repeat(
      contacts,
      "<item jid='u#@lab.example' name='User #' subscription='both'><group>G</group></item>");
  const std::string presences =
      Repeat(contacts, "<presence from='u#@lab.example/desk'><show>away</show></presence>");
  const FastServer server(roster, presences);
  // The first presence is the own.
  CountingHost host(server.port(), JEvent::kPresence, contacts + 1);
  return bench::Seconds([&] { host.LogInAndCount(); });
}

// How often the other threads have gone to sleep so far.
long Sleeps() {
  long total = 0;
  for (const auto& thread : std::filesystem::directory_iterator("/proc/self/task")) {
    if (thread.path().filename() == std::to_string(gettid())) continue;
    std::ifstream status(thread.path() / "status");
    for (std::string word; status >> word;) {
      if (long count = 0; word == "voluntary_ctxt_switches:" && status >> count) total += count;
    }
  }
  return total;
}

double IdleWakeupsPerSecond() {
  constexpr std::chrono::seconds kSettling(1);
  constexpr std::chrono::seconds kWatch(5);
  const lab::Prosody prosody;
  CountingHost host(prosody.port(), JEvent::kPresence, 1);
  host.LogInAndCount();
  std::this_thread::sleep_for(kSettling);
  const long before = Sleeps();
  std::this_thread::sleep_for(kWatch);
  return static_cast<double>(Sleeps() - before) / kWatch.count();
}

// The message that ends a count, behind the traffic that is measured.
std::string LastMessage() {
  return std::string("<message type='chat'><body>") + FastServer::kLastBody + "</body></message>";
}

// What the library's thread spends on `traffic`, and on the last message after it.
double CpuSecondsFor(const std::string& traffic) {
  const std::string bytes = traffic + LastMessage();
  const FastServer server("", bytes);
  CountingHost host(server.port(), JEvent::kMessage, 1);
  host.LogInAndCount();
  return host.cpu_seconds();
}

// Behind one tag that is that long, and holds what would end a tag outside its quotes.
double LongTokenCpuSeconds(size_t bytes) {
  std::string value;
  while (value.size() < bytes) value += "x>";
  return CpuSecondsFor("<iq type='result' id='long' a='" + value + "'/>");
}

// The same in UTF-16, where the characters of the value are U+3E27, so that its bytes are those of
// the long token above.
double Utf16LongTokenCpuSeconds(size_t bytes) {
  std::string value;
  while (value.size() < bytes) value += "'>";
  const std::string traffic =
      Utf16("<iq type='result' id='long' a='") + value + Utf16("'/>" + LastMessage());
  const FastServer server("", traffic, Encoding::kUtf16);
  CountingHost host(server.port(), JEvent::kMessage, 1);
  host.CountUntilFailure();
  host.LogInAndCount();
  return host.cpu_seconds();
}

// A request that nobody claims, with `count` prefixes declared, and declared again for another
// namespace, before as many elements that use the oldest prefix. Each name is looked up among the
// declarations in force, once as it is parsed and once as the answer measures its echo.
double PrefixesCpuSeconds(int count) {
  return CpuSecondsFor("<iq type='get' id='wide'><q xmlns='x:q' xmlns:q='a'" +
                       Repeat(count, " xmlns:p#='a'") + "><x" + Repeat(count, " xmlns:p#='b'") +
                       ">" + Repeat(count, "<q:b/>") + "</x></q></iq>");
}

// A request that nobody claims, whose child declares `count` namespaces under reserved prefixes,
// with an attribute in each. The answer echoes it, with a prefix of our own for each of them.
double PrinterPrefixesCpuSeconds(int count) {
  return CpuSecondsFor("<iq type='get' id='reserved'><q xmlns='x:q'" +
                       Repeat(count, " xmlns:xmlp#='urn:s:#' xmlp#:a='v'") + "/></iq>");
}

// The most memory that the process takes beyond what it had, for each byte of a stanza whose
// elements are named in a long namespace, each with a copy of it, until the message behind it
// arrives.
double LongNamesPeakBytesPerByte() {
  constexpr size_t kBytes = 4 << 20;
  std::string traffic =
      "<iq type='result' id='named' xmlns:p='urn:" + std::string(1000, 'n') + "'>";
  while (traffic.size() < kBytes) traffic += "<p:a>0123456789</p:a>";
  const size_t stanza_bytes = traffic.append("</iq>").size();
  traffic += LastMessage();
  const FastServer server("", traffic);
  CountingHost host(server.port(), JEvent::kMessage, 1);
  malloc_trim(0);  // What the figures before this one freed would hide the growth.
  const long before_kib = StatusField("VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";  // The peak starts again from here.
  host.LogInAndCount();
  return static_cast<double>(StatusField("VmHWM:") - before_kib) * 1024 /
         static_cast<double>(stanza_bytes);
}

// How many times longer a run of the large size takes than one of the small.
template <typename Size>
double SizeRatio(double (*seconds)(Size), std::type_identity_t<Size> large,
                 std::type_identity_t<Size> small) {
  return bench::MedianRatio(
      kRounds, [&] { return seconds(large); }, [&] { return seconds(small); });
}

}  // namespace

int main(int /*argc*/, char** argv) {
  lab::Enter(argv);
  bench::Figures figures;
  figures.AtMost("receive_vs_expat", ReceiveVersusExpat(), 2.3);
  figures.AtMost("flood_rss_growth_mib", FloodRssGrowthMib(), 16);
  figures.AtMost("post_100k_vs_10k", SizeRatio(PostSeconds, 100'000, 10'000), 12);
  figures.AtMost("roster_20k_vs_2k", SizeRatio(LoginSeconds, 20'000, 2'000), 12);
  figures.AtMost("long_token_8m_vs_1m", SizeRatio(LongTokenCpuSeconds, 8 << 20, 1 << 20), 12);
  figures.AtMost("prefixes_80k_vs_10k", SizeRatio(PrefixesCpuSeconds, 80'000, 10'000), 12);
  figures.AtMost("utf16_long_token_8m_vs_1m", SizeRatio(Utf16LongTokenCpuSeconds, 8 << 20, 1 << 20),
                 12);
  figures.AtMost("printer_prefixes_20k_vs_5k", SizeRatio(PrinterPrefixesCpuSeconds, 20'000, 5'000),
                 8);
  figures.AtMost("long_names_peak_bytes_per_byte", LongNamesPeakBytesPerByte(), 16);
  figures.AtMost("idle_wakeups_per_s", IdleWakeupsPerSecond(), 1);
  return figures.exit_status();
}
