/*
 * Wraps sessions in transfer objects and converts their descriptions from and to XML. Sessions
 * begun here or by the peer both go through Announce, which offers the new object to the slots.
 */
#include "session/fileshare/fileshare_client.h"

#include <utility>

#include "session/session_manager.h"

namespace p2p {

FileShareSessionClient::FileShareSessionClient(SessionManager* manager, xmpp::Jid jid,
                                               std::string user_agent)
    : manager_(manager), jid_(std::move(jid)), user_agent_(std::move(user_agent)) {}

FileShareSession* FileShareSessionClient::CreateFileShareSession() {
  Session* const session = manager_->CreateSession(jid_.Str(), NS_FILE_SHARE);
  return session ? Announce(session) : nullptr;
}

void FileShareSessionClient::OnSessionCreate(Session* session, bool received_initiate) {
  sessions_.insert(session);
  // CreateFileShareSession announces its own session, so announcing that one here too would give
  // it two transfer objects.
  if (received_initiate) Announce(session);
}

void FileShareSessionClient::OnSessionDestroy(Session* session) { sessions_.erase(session); }

std::unique_ptr<SessionDescription> FileShareSessionClient::CreateSessionDescription(
    const xmpp::XmlElement& element) {
  return std::make_unique<FileShareDescription>(ReadShareDescription(element));
}

std::unique_ptr<xmpp::XmlElement> FileShareSessionClient::TranslateSessionDescription(
    const SessionDescription& description) {
  // The cast is unchecked, so the description must be a FileShareDescription, as
  // CreateSessionDescription makes.
  return std::make_unique<xmpp::XmlElement>(
      WriteShareDescription(static_cast<const FileShareDescription&>(description)));
}

FileShareSession* FileShareSessionClient::Announce(Session* session) {
  auto created = std::make_unique<FileShareSession>(session, user_agent_);
  FileShareSession* const share = created.get();
  SignalFileShareSessionCreate(created);
  // A slot that moved the object out left this pointer null. Otherwise the object dies on return,
  // and its address must not escape.
  return created ? nullptr : share;
}

}  // namespace p2p
