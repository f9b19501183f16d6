// The parts of an HTTPS proxy that asks for Negotiate or NTLM, to be run by a StreamServer.

#pragma once

#include <optional>
#include <string>

#include "tests/lab/stream_server.h"

namespace lab {

// The token in the next request: empty when it has none, and nothing at the end of the stream.
std::optional<std::string> ReadToken(Connection& connection);
void Challenge(Connection& connection, const std::string& challenge);

// Lets GSSAPI judge the client, and then says through the tunnel whom it let in.
void ServeWithAcceptor(Connection& connection, const std::string& scheme);
// Lines of "DOMAIN:user:password". The first is also the logon of a client that uses GSSAPI.
void SetAccounts(const std::string& accounts);

}  // namespace lab
