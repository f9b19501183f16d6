// A hostile server. The first byte says how many steps of a good log-in come before the rest, and
// the second how large its chunks are. Whatever the engine echoes must be well-formed.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/text/ascii.h"
#include "tests/support/login_script.h"
#include "xmpp/constants.h"
#include "xmpp/sasl_mechanisms.h"
#include "xmpp/xmpp_engine.h"
#include "xmpp/xmpp_stanza_parser.h"

namespace {

constexpr int kLoginSteps = 7;

struct Output final : xmpp::XmppOutputHandler {
  void WriteOutput(std::string_view bytes) override { text += bytes; }
  void StartTls(const std::string& /*domain*/) override {}
  void CloseConnection() override {}

  std::string text;
};

// No server passes on what breaks the rules of namespaces, such as the name "a:b:c". Our parser
// lets it in, and its echo can be no better.
struct NamespaceWatch final : xmpp::XmppStanzaHandler {
  bool HandleStanza(const xmpp::XmlElement& element) override {
    Check(element.Name());
    for (const xmpp::XmlAttr& attr : element.Attrs()) {
      Check(attr.Name());
      broken |= attr.Value() == xmpp::NS_XMLNS;
    }
    for (const xmpp::XmlElement& child : element.Elements()) HandleStanza(child);
    return false;
  }

  void Check(const xmpp::QName& name) {
    const std::string_view local = name.LocalPart();
    broken |= local.empty() || !base::IsAsciiAlpha(local[0]) || local.find(':') != local.npos;
  }

  bool broken = false;
};

struct Checker final : xmpp::XmppStanzaParseHandler {
  void StartStream(const xmpp::XmlElement& /*header*/) override {}
  void Stanza(std::unique_ptr<xmpp::XmlElement> /*stanza*/) override {}
  void EndStream() override { std::abort(); }
  void XmlError() override { std::abort(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int good_steps = data[0] % (kLoginSteps + 1);
  const size_t chunk = data[1] + 1;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

  Output output;
  NamespaceWatch watch;
  const xmpp::Jid user("alice@example.org");
  const auto engine = xmpp::XmppEngine::Create();
  engine->SetOutputHandler(&output);
  engine->SetUser(user);
  engine->SetSaslHandler(
      std::make_unique<xmpp::PlainSaslHandler>(user, base::CryptString(), false));
  engine->AddStanzaHandler(&watch, xmpp::HandlerLevel::kPeek);
  engine->Connect();

  test::LoginPlayer server;
  for (int step = 0; step < good_steps; ++step) {
    engine->HandleInput(*server.Answer(std::exchange(output.text, {})));
  }
  if ((good_steps == kLoginSteps) != (engine->GetState() == xmpp::XmppEngine::State::kOpen)) {
    std::abort();
  }

  for (size_t at = 0; at < input.size(); at += chunk) engine->HandleInput(input.substr(at, chunk));
  if (good_steps < kLoginSteps || watch.broken) return 0;

  Checker checker;
  xmpp::XmppStanzaParser(&checker).Parse(test::LoginScript().header + output.text);
  return 0;
}
