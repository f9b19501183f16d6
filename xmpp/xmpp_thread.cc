#include "xmpp/xmpp_thread.h"

#include <utility>

#include "xmpp/node_cache.h"
#include "xmpp/xmpp_socket.h"

namespace xmpp {
namespace {

constexpr uint32_t kLoginMessage = 1;
constexpr uint32_t kDisconnectMessage = 2;

using LoginData = base::TypedMessageData<XmppClientSettings>;

}  // namespace

XmppThread::~XmppThread() { Stop(); }

void XmppThread::Login(const XmppClientSettings& settings) {
  Post(this, kLoginMessage, std::make_unique<LoginData>(settings));
}

void XmppThread::Disconnect() { Post(this, kDisconnectMessage); }

void XmppThread::Run() {
  // The stream's stanzas are made and freed here.
  const NodeCache::Keeping keeping;
  Thread::Run();
  // A client that closed last of all could not post its final step any more.
  pump_.RunTasks();
  lingering_.Finish();
}

void XmppThread::OnMessage(base::Message& message) {
  if (message.id == kDisconnectMessage) return pump_.Disconnect();
  if (message.id != kLoginMessage) return;
  const auto& settings = message.value<XmppClientSettings>();
  auto socket = std::make_unique<XmppSocket>(settings, &lingering_);
  socket->SignalCloseEvent.Connect(this, &XmppThread::OnSocketClose);
  pump_.Login(settings, std::move(socket));
}

}  // namespace xmpp
