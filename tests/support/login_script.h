// What a server says at each step of a log-in. The defaults let anybody in; a test changes one line
// to make that step fail, or empties it to make the server fall silent.
//
// "$ID" stands for the id of the request. "$JID" stands for the address that the client asked for:
// the user of its "auth", the domain of its header, and its resource or else "home".

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tests/support/fake_tls.h"

namespace test {

struct LoginScript {
  std::string header =
      "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
      "xmlns:stream='http://etherx.jabber.org/streams' id='s1' version='1.0'>";
  // Before authentication, with or without TLS.
  std::string features =
      "<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>"
      "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>SCRAM-SHA-1</mechanism>"
      "<mechanism>PLAIN</mechanism><mechanism>TAMU-SSO</mechanism></mechanisms></stream:features>";
  std::string starttls = "<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>";
  std::string handshake = FakeTls::kAccept;
  std::string auth = "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>";
  std::string abort = "<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><aborted/></failure>";
  std::string features_after_auth =
      "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
      "<session xmlns='urn:ietf:params:xml:ns:xmpp-session'/></stream:features>";
  std::string bind =
      "<iq type='result' id='$ID'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>$JID</jid>"
      "</bind></iq>";
  std::string session = "<iq type='result' id='$ID'/>";
};

// Plays a script for one connection.
class LoginPlayer {
 public:
  explicit LoginPlayer(LoginScript script = {}) : script_(std::move(script)) {}

  // The answer to one piece of the client's stream; none once the log-in is over.
  std::optional<std::string> Answer(std::string_view piece);
  std::string jid() const { return user_ + '@' + domain_ + '/' + resource_; }

 private:
  std::string Choose(std::string_view piece);

  LoginScript script_;
  bool authenticated_ = false;
  bool over_ = false;
  std::string user_;
  std::string domain_;
  std::string resource_ = "home";
};

}  // namespace test
