#include "base/net/http_auth.h"

#include <cstdint>
#include <ctime>

#include "base/text/ascii.h"
#include "base/text/base64.h"
#include "base/text/http_attributes.h"
#include "base/text/md5.h"

namespace base {
namespace {

// A nonce is answered only once.
constexpr char kNonceCount[] = "00000001";

constexpr int kMaxSteps = 10;
constexpr size_t kMaxTargetSize = 256;
constexpr size_t kMaxDomainSize = 15;
constexpr size_t kMaxUserSize = 255;
constexpr size_t kMaxPasswordSize = 255;

// One challenge, and what there is to answer it with.
struct Exchange {
  const HttpAttributeList& attributes;
  const std::string& scheme;
  const SocketAddress& server;
  std::string_view method;
  std::string_view uri;
  std::string_view username;
  const CryptString& password;
  std::unique_ptr<HttpAuthContext>& context;
  std::string& response;
};

// Basic and Digest answer once: a second challenge means that the credentials were refused.
bool BeginOnlyAttempt(const Exchange& exchange) {
  if (exchange.context || exchange.username.empty()) return false;
  exchange.context = std::make_unique<HttpAuthContext>(exchange.scheme);
  return true;
}

HttpAuthResult AnswerBasic(const Exchange& exchange) {
  if (!BeginOnlyAttempt(exchange)) return HttpAuthResult::kCredentials;
  WipedBuffer secret;
  secret.Append(std::string(exchange.username) + ":");
  secret.Append(exchange.password);
  exchange.response = exchange.scheme + " " + Base64::Encode(secret.view());
  return HttpAuthResult::kResponse;
}

HttpAuthResult AnswerDigest(const Exchange& exchange) {
  if (!BeginOnlyAttempt(exchange)) return HttpAuthResult::kCredentials;
  std::string realm, nonce, opaque;
  HttpHasAttribute(exchange.attributes, "realm", &realm);
  HttpHasAttribute(exchange.attributes, "nonce", &nonce);
  std::optional<std::string> cnonce;
  if (HttpHasAttribute(exchange.attributes, "qop", nullptr)) {
    cnonce = MD5(std::to_string(static_cast<int32_t>(std::time(nullptr))));
  }

  std::string& text = exchange.response;
  text = exchange.scheme + " username=" + HttpQuoteString(exchange.username);
  text += ", realm=" + HttpQuoteString(realm);
  text += ", nonce=" + HttpQuoteString(nonce);
  text += ", uri=" + HttpQuoteString(exchange.uri);
  if (cnonce) {
    text += std::string(", qop=auth, nc=") + kNonceCount + ", cnonce=" + HttpQuoteString(*cnonce);
  }
  text +=
      ", response=" + HttpQuoteString(HttpDigest(exchange.method, exchange.uri, exchange.username,
                                                 exchange.password, realm, nonce, cnonce));
  if (HttpHasAttribute(exchange.attributes, "opaque", &opaque)) {
    text += ", opaque=" + HttpQuoteString(opaque);
  }
  return HttpAuthResult::kResponse;
}

// With an empty user name, for the logon session.
std::unique_ptr<SecurityContext> CreateSecurity(const Exchange& exchange, std::string_view user) {
  const SecurityPackage package = EqualsIgnoreCase(exchange.scheme, "ntlm")
                                      ? SecurityPackage::kNtlm
                                      : SecurityPackage::kNegotiate;
  const std::string target = ("HTTP/" + exchange.server.ToString()).substr(0, kMaxTargetSize);
  if (user.empty()) return SecurityContext::Create(package, target, nullptr);

  std::string_view domain;
  if (const size_t backslash = user.find('\\'); backslash != std::string_view::npos) {
    domain = user.substr(0, backslash);
    user.remove_prefix(backslash + 1);
  }
  WipedBuffer password;
  password.Append(exchange.password);
  const SecurityIdentity identity = {domain.substr(0, kMaxDomainSize), user.substr(0, kMaxUserSize),
                                     password.view().substr(0, kMaxPasswordSize)};
  return SecurityContext::Create(package, target, &identity);
}

HttpAuthResult RespondWithToken(const Exchange& exchange, SecurityContext& security,
                                std::string token) {
  if (!security.Complete(&token)) return HttpAuthResult::kError;
  exchange.response = exchange.scheme + " " + Base64::Encode(token);
  return HttpAuthResult::kResponse;
}

HttpAuthResult AnswerFirstLeg(const Exchange& exchange, std::string_view user) {
  auto context = std::make_unique<NegotiateAuthContext>(exchange.scheme);
  context->security = CreateSecurity(exchange, user);
  context->explicit_credentials = !user.empty();
  SecurityContext* const security = context->security.get();
  std::string token;
  if (!security || !security->Step({}, &token)) return HttpAuthResult::kIgnore;
  exchange.context = std::move(context);
  return RespondWithToken(exchange, *security, std::move(token));
}

HttpAuthResult AnswerRefusal(const Exchange& exchange, bool had_explicit_credentials) {
  if (!had_explicit_credentials) return HttpAuthResult::kCredentials;
  exchange.context.reset();
  // Without logon credentials to fall back on, the news is still that the password was refused.
  const HttpAuthResult result = AnswerFirstLeg(exchange, {});
  return result == HttpAuthResult::kIgnore ? HttpAuthResult::kCredentials : result;
}

HttpAuthResult AnswerNegotiate(const Exchange& exchange) {
  auto* const context = dynamic_cast<NegotiateAuthContext*>(exchange.context.get());
  if (!context) return AnswerFirstLeg(exchange, exchange.username);
  if (++context->steps >= kMaxSteps) return HttpAuthResult::kError;

  std::string encoded;
  HttpHasNthAttribute(exchange.attributes, 1, &encoded, nullptr);
  const std::string peer_token = Base64::Decode(encoded);
  if (peer_token.empty()) return AnswerRefusal(exchange, context->explicit_credentials);

  std::string token;
  if (!context->security->Step(peer_token, &token)) return HttpAuthResult::kError;
  return RespondWithToken(exchange, *context->security, std::move(token));
}

constexpr struct {
  std::string_view name;
  HttpAuthResult (*answer)(const Exchange&);
} kSchemes[] = {
    {"basic", AnswerBasic},
    {"digest", AnswerDigest},
    {"negotiate", AnswerNegotiate},
    {"ntlm", AnswerNegotiate},
};

}  // namespace

HttpAuthResult HttpAuthenticate(std::string_view challenge, const SocketAddress& server,
                                std::string_view method, std::string_view uri,
                                std::string_view username, const CryptString& password,
                                std::unique_ptr<HttpAuthContext>* context, std::string* response,
                                std::string* auth_method) {
  const HttpAttributeList attributes = HttpParseAttributes(challenge);
  if (!HttpHasNthAttribute(attributes, 0, auth_method, nullptr)) return HttpAuthResult::kIgnore;
  const std::string& scheme = attributes[0].first;
  if (*context && (*context)->auth_method != scheme) return HttpAuthResult::kIgnore;

  for (const auto& known : kSchemes) {
    if (!EqualsIgnoreCase(scheme, known.name)) continue;
    return known.answer(
        {attributes, scheme, server, method, uri, username, password, *context, *response});
  }
  return HttpAuthResult::kIgnore;
}

std::string HttpDigest(std::string_view method, std::string_view uri, std::string_view username,
                       const CryptString& password, std::string_view realm, std::string_view nonce,
                       const std::optional<std::string>& cnonce) {
  WipedBuffer secret;
  secret.Append(std::string(username) + ":" + std::string(realm) + ":");
  secret.Append(password);
  std::string middle(nonce);
  if (cnonce) middle += std::string(":") + kNonceCount + ":" + *cnonce + ":auth";
  return MD5(MD5(secret.view()) + ":" + middle + ":" +
             MD5(std::string(method) + ":" + std::string(uri)));
}

}  // namespace base
