// A host that says yes to everything, from inside the library's callbacks, and writes all that it
// is told into a journal. It owns one network object. Any thread may call it.
//
// Topics, with their texts:
//   sent, received                       bytes of the XMPP stream
//   logged-in, roster, online, closed
//   failure NUMBER
//   message BODY, page
//   stopped                              the session observers' notice of a log-out
//   offer KEY, accepted KEY, started KEY, entry KEY, progress KEY, ended KEY
//   complete KEY                         just before "ended"
//   saved KEY, damaged KEY               whether what arrived equals the item

#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/lab/soak/journal.h"
#include "vorkatel/vorkatel.h"

namespace lab {

// What the hosts of one test have in common.
struct Surroundings {
  uint16_t xmpp_port = 0;
  std::string server_entry;
  std::filesystem::path item;  // All that anyone offers.
};

class BusyHost final : private IJNetWorkEvent,
                       private IJNetWorkLogSink,
                       private ISessionObjObserver,
                       private IJFileTransferObserver,
                       private IQueryInfoSink {
 public:
  // Hears each message, before the journal does.
  using Listener = std::function<void(const std::string& from, const std::string& body)>;

  BusyHost(Surroundings surroundings, std::string account, std::string resource, Journal& journal,
           Listener listener = nullptr);
  ~BusyHost();

  IJNetWork* operator->() const { return network_; }
  IJFileTransfer* files() const { return files_; }
  IJMediaManage* media() const { return media_; }
  IQueryInfo* query() const { return query_; }
  std::string jid() const;

  void ApplySettings();
  // None of these waits for the outcome. False or empty when the library refuses.
  bool LogIn(int flags = JLoginFlag::kPlain);
  bool Say(const std::string& to, const std::string& body);
  bool AskForListing(const std::string& peer);
  std::string Offer(const std::string& peer);

  // With every receiver still attached. Only the destructor may follow.
  void Destroy();

 private:
  void OnEvent(int event, int code, void* data) override;
  void OnFailure(int failure, int code, void* data) override;
  void OnState(int state);

  void OnReceived(const char*, int) override { journal_.Write("received"); }
  void OnSent(const char*, int) override { journal_.Write("sent"); }
  void OnLine(const char*, ...) override {}

  void OnSessionEvent(int code, void* data, int32_t* extra) override;

  int OnFileState(const CJSessionId& key, int state, int error, const char* note) override;
  int OnFileProgress(const CJSessionId& key, uint32_t, uint32_t, const std::string&,
                     uint32_t) override;
  int OnFileDone(const CJSessionId& key, std::string path, int, int) override;
  int OnFileStart(const CJSessionId& key, std::string, int, int) override;
  int OnNextFile(const CJSessionId& key, const std::string&) override;
  int Note(std::string_view topic, const CJSessionId& key);

  int OnQueryInfo(const char* id, const char* sender, int kind, void* data) override;

  const Surroundings surroundings_;
  const std::string account_;
  const std::string resource_;
  Journal& journal_;
  const Listener listener_;
  const std::filesystem::path inbox_;

  IJNetWork* const network_ = CreateJNetWork();
  std::atomic<IJFileTransfer*> files_ = nullptr;
  std::atomic<IJMediaManage*> media_ = nullptr;
  std::atomic<IQueryInfo*> query_ = nullptr;
  bool destroyed_ = false;
};

}  // namespace lab
