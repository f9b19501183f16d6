// Schemes that no packaged proxy offers, against a proxy of the test's own.

#include <gmock/gmock.h>
#include <gssapi/gssapi.h>

#include <cstdlib>

#include "base/io/log.h"
#include "base/io/memory_stream.h"
#include "base/text/base64.h"
#include "tests/lab/net/client.h"
#include "tests/lab/stream_server.h"

namespace lab {
namespace {

// The token in the next request: empty when it has none, and nothing at the end of the stream.
std::optional<std::string> ReadToken(Connection& connection) {
  std::string request;
  while (!request.ends_with("\r\n\r\n")) {
    const std::string more = connection.Read();
    if (more.empty()) return std::nullopt;
    request += more;
  }
  if (request.find("Proxy-Authorization: ") == std::string::npos) return "";
  return base::Base64::Decode(request.substr(request.rfind(' ')));
}

void Challenge(Connection& connection, const std::string& challenge) {
  connection.Write("HTTP/1.1 407 Who?\r\nProxy-Connection: Keep-Alive\r\nProxy-Authenticate: " +
                   challenge + "\r\n\r\n");
}

std::string Take(gss_buffer_desc* buffer) {
  std::string bytes(std::string_view(static_cast<char*>(buffer->value), buffer->length));
  OM_uint32 minor = 0;
  gss_release_buffer(&minor, buffer);
  return bytes;
}

// Lets GSSAPI judge the client, and then says through the tunnel whom it let in.
void ServeWithAcceptor(Connection& connection, const std::string& scheme) {
  OM_uint32 minor = 0;
  gss_ctx_id_t context = GSS_C_NO_CONTEXT;
  while (std::optional<std::string> token = ReadToken(connection)) {
    gss_buffer_desc input = {token->size(), token->data()}, output = GSS_C_EMPTY_BUFFER;
    gss_name_t user = GSS_C_NO_NAME;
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
    if (status != GSS_S_CONTINUE_NEEDED) gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
  }
  gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
}

class ProxyAuth : public testing::TestWithParam<const char*> {
 protected:
  // The file is the acceptor's list of accounts, and its first line also the client's logon.
  static void SetAccounts(const std::string& accounts) {
    WriteFile(Root() / "ntlm", accounts);
    setenv("NTLM_USER_FILE", (Root() / "ntlm").c_str(), 1);
  }

  // Who was let in, or the error.
  std::string LogIn(const std::string& user, const std::string& password) {
    const StreamServer proxy(
        [](Connection& connection) { ServeWithAcceptor(connection, GetParam()); });
    SocketClient client(ProxyAt(base::ProxyType::kHttps, proxy.port(), user, password));
    if (!client.Connect(443)) return std::to_string(client.close_error().value());
    return client.Exchange("", 1).c_str();
  }
};

TEST_P(ProxyAuth, TriesTheGivenAccountAndThenTheLogonSession) {
  SetAccounts("LAB:logon:one\nLAB:alice:two\n");
  EXPECT_EQ(LogIn("LAB\\alice", "two"), "LAB\\alice");
  EXPECT_EQ(LogIn("LAB\\alice", "wrong"), "LAB\\logon");
  EXPECT_EQ(LogIn("", ""), "LAB\\logon");
}

TEST_P(ProxyAuth, ReportsARefusedPasswordWhereThereIsNoLogonSession) {
  SetAccounts("");
  EXPECT_EQ(LogIn("LAB\\alice", "wrong"), "10013");
}

INSTANTIATE_TEST_SUITE_P(Schemes, ProxyAuth, testing::Values("NTLM", "Negotiate"),
                         [](const auto& info) { return info.param; });

TEST(ProxyNotice, NamesTheUnknownMechanismsOnceInAProcess) {
  const StreamServer proxy([](Connection& connection) {
    ReadToken(connection);
    Challenge(connection, "Odd realm=x\r\nProxy-Authenticate: Odder");
  });
  const auto log_of_an_attempt = [&] {
    std::string log;
    base::StringStream stream(log);
    base::LogMessage::LogToStream(&stream, base::LogSeverity::kError);
    SocketClient client(ProxyAt(base::ProxyType::kHttps, proxy.port(), "user"));
    EXPECT_FALSE(client.Connect(443));
    EXPECT_EQ(client.close_error(), 0);
    base::LogMessage::LogToStream(nullptr, base::LogSeverity::kNone);
    return log;
  };
  EXPECT_THAT(log_of_an_attempt(), testing::ContainsRegex("Oops!.*proxy.*\nOdd, Odder\n"));
  EXPECT_EQ(log_of_an_attempt(), "");
}

}  // namespace
}  // namespace lab

// gss-ntlmssp 1.2 leaks inside itself: an OpenSSL context for each password that it hashes, and a
// record when it finds no credentials. Only a full unwind sees through OpenSSL to the culprit. A
// handle that we forgot would still be reported, since GSSAPI's own layer allocates those.
#pragma GCC visibility push(default)
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:gssntlmssp.so"; }
#pragma GCC visibility pop
