// A host that owns one network object and queues all that it is told. It knows only the public
// interface, so it serves the shared library as well.
//
//   test::RecordingHost alice("127.0.0.1", port);
//   alice.LogIn("alice@example.org", "secret");
//   alice.Post(JCommand::kMessage, message);
//   EXPECT_EQ(alice.AwaitEvent(JEvent::kMessage).As<CMessageOperator>().m_body, "hi");
//
// Any thread may call it. A wait that runs out throws, and names what did come.

#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "vorkatel/vorkatel.h"

namespace test {

struct Report {
  enum Kind { kEvent, kFailure, kNotification };

  // Throws unless there is a data object of that class.
  template <typename T>
  const T& As() const {
    return dynamic_cast<const T&>(Object());
  }
  const CProtocolInfo& Object() const;
  // Such as "event 0x1 code 4" or "failure 0x1d".
  std::string Title() const;

  Kind kind;
  int number;
  int code;
  intptr_t value;                // The data pointer as a number.
  RefPtr<CProtocolInfo> object;  // Where the data pointer is one.
};

class RecordingHost : public IJNetWorkEvent, public IJMsgObserver {
 public:
  using Filter = std::function<bool(const Report&)>;
  using Hook = std::function<void(const Report&)>;

  static constexpr int kTimeoutSeconds = 120;

  static tagJNetSettings Settings(const std::string& server, int port);

  explicit RecordingHost(const tagJNetSettings& settings);
  RecordingHost(const std::string& server, int port) : RecordingHost(Settings(server, port)) {}
  virtual ~RecordingHost() { Destroy(); }

  IJNetWork* network() const { return network_; }
  IJNetWork* operator->() const { return network_; }
  // What has been recorded can still be read afterwards.
  void Destroy();

  // Waits until the host is online, and takes the reports of the log-in off the queue.
  void LogIn(const std::string& jid, const std::string& password,
             const std::string& resource = "home", int flags = JLoginFlag::kPlain);
  // Waits until the stream has closed.
  void LogOut();

  int Post(int command, const RefPtr<CProtocolInfo>& data = nullptr) {
    return network_->PostCommand(command, 0, data.get(), kTimeoutSeconds);
  }

  // These wait for the oldest report that fits, and take it; the others stay.
  Report Await(const Filter& wanted);
  Report AwaitEvent(int event);
  Report AwaitFailure(int failure);
  Report AwaitState(int state);
  Report Next();
  // All that is queued, without waiting.
  std::vector<Report> Take();

  // Runs inside each callback, before the report is queued.
  void SetHook(Hook hook);

  void OnEvent(int event, int code, void* data) override;
  void OnFailure(int failure, int code, void* data) override;
  void OnNotify(int event, int code, void* data) override;

 private:
  void Record(Report::Kind kind, int number, int code, void* data, bool is_object);

  IJNetWork* network_;

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Report> reports_;
  Hook hook_;
};

}  // namespace test
