#include "tests/support/recording_host.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace test {
namespace {

constexpr std::chrono::seconds kPatience(60);

bool Is(const Report& report, Report::Kind kind, int number) {
  return report.kind == kind && report.number == number;
}

}  // namespace

const CProtocolInfo& Report::Object() const {
  if (!object) throw std::runtime_error(Title() + " has no data object");
  return *object;
}

std::string Report::Title() const {
  constexpr const char* kKinds[] = {"event", "failure", "notification"};
  std::ostringstream title;
  title << kKinds[kind] << " 0x" << std::hex << number << std::dec;
  if (code != 0) title << " code " << code;
  return title.str();
}

tagJNetSettings RecordingHost::Settings(const std::string& server, int port) {
  tagJNetSettings settings = {};
  server.copy(settings.serverHost, sizeof(settings.serverHost));
  settings.serverPort = port;
  return settings;
}

RecordingHost::RecordingHost(const tagJNetSettings& settings) : network_(CreateJNetWork()) {
  if (!network_) throw std::runtime_error("no network object");
  network_->SetEventSink(this);
  network_->SetNetSettings(&settings);
}

void RecordingHost::Destroy() {
  DestroyJNetWork(network_);
  network_ = nullptr;
}

void RecordingHost::LogIn(const std::string& jid, const std::string& password,
                          const std::string& resource, int flags) {
  if (network_->Login(jid, password, resource, JShow::kAvailable, flags) != 0) {
    throw std::runtime_error("the log-in was refused");
  }
  const Report outcome = Await([](const Report& report) {
    if (report.kind == Report::kFailure) return report.number >= JFailure::kConnection;
    return Is(report, Report::kEvent, JEvent::kState) && report.code == JState::kOnline;
  });
  if (outcome.kind == Report::kFailure) throw std::runtime_error("log-in: " + outcome.Title());
  if (flags & JLoginFlag::kQuickOnline) return;

  AwaitState(JState::kLoggedIn);
  AwaitEvent(JEvent::kRoster);
  AwaitEvent(JEvent::kLoginDuration);
  Await([](const Report& own) { return Is(own, Report::kEvent, JEvent::kPresence) && own.code; });
}

void RecordingHost::LogOut() {
  network_->Signout();
  AwaitState(JState::kClosed);
}

Report RecordingHost::Await(const Filter& wanted) {
  std::unique_lock lock(mutex_);
  auto found = reports_.end();
  const auto search = [&] {
    found = std::find_if(reports_.begin(), reports_.end(), wanted);
    return found != reports_.end();
  };
  if (!arrived_.wait_for(lock, kPatience, search)) {
    std::string text = "the awaited report did not come; these did:";
    for (const Report& report : reports_) text += "\n  " + report.Title();
    throw std::runtime_error(text);
  }
  Report report = std::move(*found);
  reports_.erase(found);
  return report;
}

Report RecordingHost::AwaitEvent(int event) {
  return Await([=](const Report& report) { return Is(report, Report::kEvent, event); });
}

Report RecordingHost::AwaitFailure(int failure) {
  return Await([=](const Report& report) { return Is(report, Report::kFailure, failure); });
}

Report RecordingHost::AwaitState(int state) {
  return Await([=](const Report& report) {
    return Is(report, Report::kEvent, JEvent::kState) && report.code == state;
  });
}

Report RecordingHost::Next() {
  return Await([](const Report&) { return true; });
}

std::vector<Report> RecordingHost::Take() {
  const std::lock_guard lock(mutex_);
  const std::deque<Report> taken = std::exchange(reports_, {});
  return {taken.begin(), taken.end()};
}

void RecordingHost::SetHook(Hook hook) {
  const std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void RecordingHost::OnEvent(int event, int code, void* data) {
  Record(Report::kEvent, event, code, data,
         event != JEvent::kState && event != JEvent::kLoginDuration);
}

void RecordingHost::OnFailure(int failure, int code, void* data) {
  Record(Report::kFailure, failure, code, data, failure != JFailure::kAddContact);
}

void RecordingHost::OnNotify(int event, int code, void* data) {
  Record(Report::kNotification, event, code, data, /*is_object=*/true);
}

void RecordingHost::Record(Report::Kind kind, int number, int code, void* data, bool is_object) {
  const RefPtr object(is_object ? static_cast<CProtocolInfo*>(data) : nullptr);
  const Report report{kind, number, code, reinterpret_cast<intptr_t>(data), object};
  std::unique_lock lock(mutex_);
  if (const Hook hook = hook_) {
    lock.unlock();
    hook(report);
    lock.lock();
  }
  reports_.push_back(report);
  arrived_.notify_all();
}

}  // namespace test
