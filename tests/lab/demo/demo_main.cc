// "./run demo [PATH [OUTDIR]]": two example hosts, each behind a NAT of its own, log in to Prosody
// and chat. Then one sends a file or folder to the other.
//
// Without PATH a sample is sent. Without OUTDIR the copy is checked, and vanishes with the lab.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "tests/lab/items.h"
#include "tests/lab/peer_pair.h"

namespace {

namespace fs = std::filesystem;
using lab::Prosody;

constexpr uint64_t kSampleFilmBytes = 100 * lab::kMebibyte;
// Longer than it takes the library to give a peer up. Large folders report no progress.
constexpr lab::Duration kTransferPatience = std::chrono::hours(1);
// Without a terminal, each progress line stays, so fewer are shown.
constexpr auto kProgressInterval = std::chrono::seconds(3);

// "950 B", "12.3 kB", "4.5 MB": the unit that keeps the number between 1 and 1000.
std::string Amount(double bytes) {
  constexpr const char* kUnits[] = {"B", "kB", "MB", "GB"};
  size_t unit = 0;
  while (bytes >= (unit ? 999.95 : 999.5) && unit + 1 < std::size(kUnits)) {
    bytes /= 1000;
    ++unit;
  }
  std::ostringstream text;
  text << std::fixed << std::setprecision(unit ? 1 : 0) << bytes << ' ' << kUnits[unit];
  return text.str();
}

// One user's home, with the example host running in it. What is typed and answered is shown.
class User {
 public:
  User(const std::string& name, const lab::Host& home, const lab::Router& router,
       const lab::TwoHosts& lab)
      : name_(name),
        host_(home.Start({lab::Program("example_host"), jid(), lab::kServerName,
                          std::to_string(lab.prosody.port())})) {
    std::cout << name_ << " is at " << home.ip() << ", behind " << router.ip() << std::endl;
    host_->WriteLine(Prosody::Password(name_));
    host_->WriteLine("relay " + lab.ServerEntry());
  }

  std::string jid() const { return Prosody::Jid(name_); }
  std::string full_jid() const { return jid() + "/example"; }

  void Type(const std::string& command) {
    std::cout << name_ << "\t> " << command << std::endl;
    host_->WriteLine(command);
  }

  // Skips to the line that starts with `wanted`.
  void Expect(const std::string& wanted) {
    while (const auto line = host_->ReadLine()) {
      if (line->starts_with(wanted)) return Show(*line);
      if (line->starts_with("cannot ") || line->starts_with("ended ")) Fail(*line);
    }
    Fail("never saw: " + wanted);
  }

  void Tell(User& other, const std::string& text) {
    Type("say " + other.jid() + " " + text);
    other.Expect("message " + full_jid() + ": " + text);
  }

  // Shows all that the host says, until the transfer is complete.
  void WatchTransfer() {
    while (const auto line = host_->ReadLine(kTransferPatience)) {
      if (line->starts_with("ended ") && !line->ends_with("complete")) Fail(*line);
      Show(*line);
      if (line->starts_with("ended ")) return;
    }
    Fail("the transfer never ended");
  }

  void Leave() {
    if (host_->Finish() != EXIT_SUCCESS) Fail("did not end well");
    Expect("offline");
  }

 private:
  // On a terminal, whatever follows a progress bar takes its place.
  void Show(const std::string& line) {
    const bool terminal = isatty(STDOUT_FILENO);
    if (!terminal && line.starts_with("progress ")) {
      const auto now = std::chrono::steady_clock::now();
      if (line == last_progress_ || now - last_progress_time_ < kProgressInterval) return;
      last_progress_ = line;
      last_progress_time_ = now;
    }
    std::cout << (terminal ? "\33[K" : "") << name_ << "\t  " << line
              << (terminal && line.starts_with("progress ") ? '\r' : '\n') << std::flush;
  }

  [[noreturn]] void Fail(const std::string& what) const { throw lab::Error(name_ + ": " + what); }

  const std::string name_;
  const std::unique_ptr<lab::Process> host_;
  std::string last_progress_;
  std::chrono::steady_clock::time_point last_progress_time_;
};

bool IsWithin(const fs::path& path, const fs::path& folder) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first ==
         folder.end();
}

// The hosts run in other folders. As in an offer, a link to a file keeps its name, and one to a
// folder stands for that folder.
fs::path ReadPath(const std::string& argument) {
  const fs::path path =
      fs::is_directory(argument) ? fs::canonical(argument) : fs::absolute(argument);
  if (path.string().find('\n') != std::string::npos) {
    throw lab::Error("a path with a line break cannot be typed");
  }
  if (IsWithin(fs::weakly_canonical(path), lab::Root())) {
    throw lab::Error("the lab has a " + lab::Root().string() + " of its own; choose another place");
  }
  return path;
}

fs::path MakeSample() {
  const fs::path sample = lab::MakeNestedFolder(lab::NewFolder("outbox") / "sample");
  lab::MakeFile(sample / "film.bin", kSampleFilmBytes);
  return sample;
}

void PrepareInbox(const fs::path& item, const fs::path& inbox) {
  if (!fs::exists(item)) throw lab::Error("there is no " + item.string());
  const fs::path copy = inbox / item.filename();
  if (fs::exists(fs::symlink_status(copy))) throw lab::Error(copy.string() + " exists already");
  if (IsWithin(fs::weakly_canonical(inbox), fs::canonical(item))) {
    throw lab::Error("a folder cannot be sent into itself");
  }
  fs::create_directories(inbox);
}

void CheckCopy(const fs::path& item, const fs::path& copy) {
  const auto sent = lab::Hashes(item);
  const auto received = lab::Hashes(copy);
  const auto [missing, extra] =
      std::mismatch(sent.begin(), sent.end(), received.begin(), received.end());
  if (missing == sent.end() && extra == received.end()) return;
  const std::string& name = missing != sent.end() ? missing->first : extra->first;
  throw lab::Error("the copy differs at " + (copy / name).string());
}

void Send(User& sender, User& receiver, const fs::path& item, const fs::path& inbox) {
  sender.Type("send " + receiver.full_jid() + " " + item.string());
  sender.Expect("offered 1");
  receiver.Expect("offer 1");
  const auto start = std::chrono::steady_clock::now();
  receiver.Type("accept 1 " + inbox.string());
  receiver.WatchTransfer();
  const std::chrono::duration<double> time = std::chrono::steady_clock::now() - start;
  sender.Expect("ended 1: complete");

  const fs::path copy = inbox / item.filename();
  CheckCopy(item, copy);
  const auto bytes = static_cast<double>(lab::TotalSize(copy));
  std::cout << "The hashes agree: " << Amount(bytes) << " in " << std::fixed << std::setprecision(1)
            << time.count() << " s, " << Amount(bytes / time.count())
            << "/s with the search for a path." << std::endl;
}

void RunDemo(const fs::path& item, const fs::path& inbox) {
  PrepareInbox(item, inbox);
  const lab::TwoHosts lab(lab::Route::kStun);
  User alice("alice", lab.alice_host, *lab.alice_router, lab);
  User bob("bob", lab.bob_host, *lab.bob_router, lab);
  alice.Expect("online");
  bob.Expect("online");
  alice.Expect("here " + bob.full_jid());
  bob.Expect("here " + alice.full_jid());

  alice.Tell(bob, "Hello Bob, can you read me?");
  bob.Tell(alice, "Loud & clear <3");
  Send(alice, bob, item, inbox);

  alice.Leave();
  bob.Expect("gone " + alice.full_jid());
  bob.Leave();
}

}  // namespace

int main(int argc, char** argv) {
  lab::Enter(argv);
  try {
    if (argc > 3) throw lab::Error("the arguments are [PATH [OUTDIR]]");
    RunDemo(argc > 1 ? ReadPath(argv[1]) : MakeSample(),
            argc > 2 ? ReadPath(argv[2]) : lab::NewFolder("inbox"));
  } catch (const std::exception& error) {
    std::cerr << "demo: " << error.what() << std::endl;
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
