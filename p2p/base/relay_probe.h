// Finds the relay server that takes a TCP connection soonest, with one plain thread for each server
// and one that coordinates them.
//
// Starting, suspending and stopping are for the owner's thread. A probe thread is only ever asked
// to pause or to end, and looks at that request at least every few milliseconds.

#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/net/proxy_info.h"
#include "base/net/socket_address.h"

namespace p2p {

class CWQSocketPingThread;

// Called on the probe's threads, several at a time.
class IWQSocketPingThreadCallback {
 public:
  virtual void OnStarted(CWQSocketPingThread* thread, int code) = 0;
  // `thread` is null when the server of `text` took the connection.
  virtual void OnEnded(CWQSocketPingThread* thread, const char* text) = 0;
  virtual void OnLog(int level, const char* text) = 0;

 protected:
  ~IWQSocketPingThreadCallback() = default;
};

// A subclass calls Stop in its own destructor.
class CWQSocketPingThread {
 public:
  virtual ~CWQSocketPingThread() = default;

  // Borrows the callback. Before the thread is made.
  void SetCallback(IWQSocketPingThreadCallback* callback) { callback_ = callback; }

  // Makes the thread, unless there is one. It does nothing until Resume.
  void Create();
  void Resume();
  virtual void Start(bool use_proxy, const base::ProxyInfo& proxy);
  void Suspend();
  // Waits for the thread.
  void Stop();
  bool IsRunning() const;

 protected:
  virtual void NotifyStarted();
  virtual int Run() = 0;
  virtual void NotifyEnded();

  // Waits that long, and on while suspended. False as soon as the thread is asked to end.
  bool KeepRunning(int wait_ms = 0);

  IWQSocketPingThreadCallback* callback_ = nullptr;
  bool use_proxy_ = false;
  base::ProxyInfo proxy_;

 private:
  enum class Request { kNone, kRun, kSuspend, kEnd };

  void Ask(Request request);
  void Main();

  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable request_changed_;
  Request request_ = Request::kNone;
};

// Times the connect to the server of one configuration text.
class CWQSocketPingObject : public CWQSocketPingThread {
 public:
  enum class State { kFailed = -1, kConnected = 0, kRunning = 1 };

  explicit CWQSocketPingObject(std::string text) : text_(std::move(text)) {}
  ~CWQSocketPingObject() override { Stop(); }

  void Start(bool use_proxy, const base::ProxyInfo& proxy) override;

  State state() const { return state_; }
  uint32_t connect_time_ms() const { return connect_time_ms_; }

 private:
  int Run() override;
  void NotifyEnded() override;
  bool Reach(const base::SocketAddress& server);

  const std::string text_;
  std::atomic<State> state_ = State::kFailed;
  std::atomic<uint32_t> connect_time_ms_ = 0;
};

// Probes every server at once. When none answers, it ends with a text chosen at random.
class CWQSocketPing : public CWQSocketPingThread {
 public:
  static constexpr int kNoIndex = -1;

  ~CWQSocketPing() override { Stop(); }

  // Before the thread is made.
  void SetTexts(std::vector<std::string> texts) { texts_ = std::move(texts); }
  // Of the text whose server was the quickest.
  int best_index() const { return best_index_; }

 private:
  int Run() override;
  void NotifyEnded() override;

  std::vector<std::string> texts_;
  std::atomic<int> best_index_ = kNoIndex;
};

}  // namespace p2p
