// Feeds stanzas to the listening task of a network object that is online, and each IQ also to the
// parser of every request's answer.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/text/ascii.h"
#include "client/answers.h"
#include "client/incoming.h"
#include "client/msg_notifier.h"
#include "client/network.h"
#include "client/tasks/disc_task.h"
#include "client/tasks/listen_task.h"
#include "tests/support/recording_host.h"
#include "tests/support/scripted_xmpp_server.h"
#include "xmpp/constants.h"

namespace {

using client::IqKind;
using xmpp::XmlElement;

// One instance serves the whole run, so what one input changes in the network object is still
// there for the next.
class Target {
 public:
  Target() {
    server_.AutoReply("<", "");
    host_.LogIn("a@example.org", "secret", "home", JLoginFlag::kQuickOnline);
    // Both the set-up and Feed enter the network's thread through Invoke. Feed's lambda captures
    // the stream by reference, so it relies on Invoke returning only after the lambda has run.
    network().thread().Invoke([this] {
      network().notifier().OnServiceDiscovered("news", "", "xnotify");
      network().notifier().OnServiceDiscovered("sys", "", "sysnotify");
      // The connection's own listener is out of reach, so this twin gets the stanzas.
      listener_ = base::Task::Launch(std::make_unique<client::CJListentask>(network().client()));
      client::HandleTraffic(network(), *listener_);
    });
  }

  void Feed(const XmlElement& stream) {
    network().thread().Invoke([&] {
      for (const XmlElement& stanza : stream.Elements()) {
        Listen(stanza);
        if (stanza.Name() == xmpp::QN_IQ) Answer(stanza);
      }
    });
  }

 private:
  client::CJNetWork& network() { return *static_cast<client::CJNetWork*>(host_.network()); }

  void Listen(const XmlElement& stanza) {
    // Discards earlier reports, so that those taken below belong to this stanza. RunTasks comes
    // between, because work the stanza has queued may report too.
    host_.Take();
    listener_->HandleStanza(stanza);
    network().thread().pump()->RunTasks();

    const std::string sender = base::ToLowerAscii(stanza.Attr(xmpp::QN_FROM));
    const bool stranger = !sender.empty() && sender.find("example.org") == std::string::npos;
    for (const test::Report& report : host_.Take()) {
      const bool push = report.number == JEvent::kRoster || report.number == JEvent::kBlockList;
      // A roster or block list event that follows a stranger's stanza means that a foreign domain
      // could change the user's lists.
      if (report.kind == test::Report::kEvent && push && stranger) std::abort();
    }
  }

  void Answer(const XmlElement& iq) {
    const auto status = client::IqStatusOf(iq);
    if (!status) return;
    // Relies on kMicrophone being the last kind; one added after it would not be tried.
    for (int kind = 0; kind <= static_cast<int>(IqKind::kMicrophone); ++kind) {
      client::HandleIq(network(), iq, IqKind{kind}, *status, nullptr);
    }
    client::ParseDiscoInfo(iq);
  }

  test::ScriptedXmppServer server_;
  // Takes its port from server_, which therefore has to be declared first.
  test::RecordingHost host_{"127.0.0.1", server_.address().port()};
  client::CJListentask* listener_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target target;
  // The wrapper supplies the default namespace, without which a bare "<iq>" would not equal QN_IQ.
  // Input that is not well-formed gives null and is skipped.
  const auto stream =
      XmlElement::ForStr("<s xmlns='jabber:client'>" + std::string(data, data + size) + "</s>");
  if (stream) target.Feed(*stream);
  return 0;
}
