// A feature that follows a network object through its log-ins and gets the first look at presence.
//
// The network object borrows its plug-ins, and calls them on its thread.

#pragma once

#include <atomic>
#include <string>

#include "xmpp/status.h"

namespace client {

class CJNetWork;

class CJPlugin {
 public:
  static constexpr int kTaken = 0;
  static constexpr int kNotTaken = -1;

  explicit CJPlugin(CJNetWork* owner) : owner_(owner) {}
  virtual ~CJPlugin() = default;

  // The owner has gone online.
  virtual void Start() { started_ = true; }
  // The owner is logging out. It accepts no more commands, but a task that is started on its client
  // now still sends before the stream closes.
  virtual void Stop() { started_ = false; }
  // The stream has opened.
  virtual void OnOnline() {}
  // A presence that is taken reaches neither the later plug-ins nor the host.
  virtual int OnPresence(const xmpp::Status& /*status*/) { return kNotTaken; }

  // Started, with the owner online. Any thread.
  bool IsActive() const;

 protected:
  CJNetWork* owner() const { return owner_; }

 private:
  CJNetWork* const owner_;
  std::atomic<bool> started_ = false;
};

// A plug-in's knowledge of one kind of server component.
class CJService {
 public:
  virtual ~CJService() = default;

  virtual int OnServiceDiscovered(const std::string& jid, const std::string& name,
                                  const std::string& type) = 0;
  // 0 for a JID that is not one of its services.
  virtual int GetServiceKind(const std::string& jid) = 0;
};

}  // namespace client
