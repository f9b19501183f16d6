// The session client of file transfers: it makes a FileShareSession for each session of that type.
// The file-transfer engine owns it, on the signaling thread.

#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "base/thread/signal.h"
#include "session/fileshare/fileshare.h"
#include "session/session_client.h"
#include "xmpp/jid.h"

namespace p2p {

class FileShareSessionClient final : public SessionClient {
 public:
  FileShareSessionClient(SessionManager* manager, xmpp::Jid jid, std::string user_agent);

  // Null when the client is not registered with the manager, or no slot took the object.
  FileShareSession* CreateFileShareSession();

  static bool IsValidPreviewSize(uint32_t width, uint32_t height) {
    return p2p::IsValidPreviewSize(width, height);
  }
  const std::set<Session*>& sessions() const { return sessions_; }

  void OnSessionCreate(Session* session, bool received_initiate) override;
  void OnSessionDestroy(Session* session) override;
  std::unique_ptr<SessionDescription> CreateSessionDescription(
      const xmpp::XmlElement& element) override;
  std::unique_ptr<xmpp::XmlElement> TranslateSessionDescription(
      const SessionDescription& description) override;

  // A slot takes the object. One that nobody takes is deleted, which ends its session.
  base::Signal<std::unique_ptr<FileShareSession>&> SignalFileShareSessionCreate;
  // Never raised: the owner knows when it deletes an object.
  base::Signal<FileShareSession*> SignalFileShareSessionDestroy;

 private:
  FileShareSession* Announce(Session* session);

  SessionManager* const manager_;
  const xmpp::Jid jid_;
  const std::string user_agent_;
  std::set<Session*> sessions_;
};

}  // namespace p2p
