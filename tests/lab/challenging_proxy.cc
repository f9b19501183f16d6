/*
 * Plays the proxy's side of an authentication exchange over one connection. ServeWithAcceptor gets
 * each token from ReadToken, lets GSSAPI judge it, and answers with a challenge or with a 200 that
 * names the user, until the client closes.
 */
#include "tests/lab/challenging_proxy.h"

#include <gssapi/gssapi.h>

#include <cstdlib>

#include "base/text/base64.h"

namespace lab {
namespace {

// Releasing also empties the buffer, so the caller can use it for the next output.
std::string Take(gss_buffer_desc* buffer) {
  std::string bytes(std::string_view(static_cast<char*>(buffer->value), buffer->length));
  OM_uint32 minor = 0;
  gss_release_buffer(&minor, buffer);
  return bytes;
}

}  // namespace

std::optional<std::string> ReadToken(Connection& connection) {
  std::string request;
  while (!request.ends_with("\r\n\r\n")) {
    const std::string more = connection.Read();
    if (more.empty()) return std::nullopt;
    request += more;
  }
  if (request.find("Proxy-Authorization: ") == std::string::npos) return "";
  // Takes everything after the last space of the request, so no later header may contain one.
  return base::Base64::Decode(request.substr(request.rfind(' ')));
}

void Challenge(Connection& connection, const std::string& challenge) {
  connection.Write("HTTP/1.1 407 Who?\r\nProxy-Connection: Keep-Alive\r\nProxy-Authenticate: " +
                   challenge + "\r\n\r\n");
}

void ServeWithAcceptor(Connection& connection, const std::string& scheme) {
  OM_uint32 minor = 0;
  gss_ctx_id_t context = GSS_C_NO_CONTEXT;
  while (std::optional<std::string> token = ReadToken(connection)) {
    gss_buffer_desc input = {token->size(), token->data()}, output = GSS_C_EMPTY_BUFFER;
    gss_name_t user = GSS_C_NO_NAME;
    // A request without a token counts as a failure, which draws a challenge with just the scheme.
    const OM_uint32 status =
        token->empty() ? GSS_S_FAILURE
                       : gss_accept_sec_context(&minor, &context, GSS_C_NO_CREDENTIAL, &input,
                                                GSS_C_NO_CHANNEL_BINDINGS, &user, nullptr, &output,
                                                nullptr, nullptr, nullptr);
    const std::string answer = base::Base64::Encode(Take(&output));
    if (status == GSS_S_COMPLETE) {
      gss_display_name(&minor, user, &output, nullptr);
      connection.Write("HTTP/1.1 200 OK\r\n\r\n" + Take(&output));
    } else {
      Challenge(connection, GSS_ERROR(status) ? scheme : scheme + " " + answer);
    }
    gss_release_name(&minor, &user);
    // The context carries over to the next token only while GSSAPI asks for more. Otherwise the
    // next one starts afresh.
    if (status != GSS_S_CONTINUE_NEEDED) gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
  }
  gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
}

void SetAccounts(const std::string& accounts) {
  WriteFile(Root() / "ntlm", accounts);
  setenv("NTLM_USER_FILE", (Root() / "ntlm").c_str(), 1);
}

}  // namespace lab
