#include "base/net/http_auth.h"

#include <gtest/gtest.h>

#include "base/text/http_attributes.h"

namespace base {
namespace {

using enum HttpAuthResult;

// The account and the nonce of the example in RFC 2617.
constexpr char kRealm[] = "testrealm@host.com";
constexpr char kNonce[] = "dcd98b7102dd2f0e8b11d0f600bfb0c093";

class Reverser : public SecurityContext {
  bool Step(std::string_view peer_token, std::string* token) override {
    token->assign(peer_token.rbegin(), peer_token.rend());
    return peer_token != "bad";
  }
  bool Complete(std::string* token) override { return *token != "dne"; }
};

class HttpAuthTest : public testing::Test {
 protected:
  HttpAuthResult Answer(const std::string& challenge) {
    return HttpAuthenticate(challenge, SocketAddress("proxy", 8080), "GET", "/dir/index.html",
                            user_, password_, &context_, &response_, &scheme_);
  }
  void BeginNegotiate() {
    auto context = std::make_unique<NegotiateAuthContext>("Negotiate");
    context->security = std::make_unique<Reverser>();
    context_ = std::move(context);
  }

  std::string user_ = "Mufasa";
  const CryptString password_{"Circle Of Life"};
  std::unique_ptr<HttpAuthContext> context_;
  std::string response_, scheme_;
};

TEST_F(HttpAuthTest, BasicAnswersOnceAndKeepsToItsScheme) {
  EXPECT_EQ(Answer(" bAsic realm=\"x\""), kResponse);
  EXPECT_EQ(response_, "bAsic TXVmYXNhOkNpcmNsZSBPZiBMaWZl");
  EXPECT_EQ(Answer("Digest realm=x"), kIgnore);
  EXPECT_EQ(Answer("bAsic realm=x"), kCredentials);
}

TEST_F(HttpAuthTest, DeclinesWhatItCannotAnswer) {
  EXPECT_EQ(Answer(" "), kIgnore);
  EXPECT_EQ(Answer("Bearer realm=x"), kIgnore);
  EXPECT_EQ(scheme_, "Bearer");
  user_.clear();
  EXPECT_EQ(Answer("Basic"), kCredentials);
  EXPECT_EQ(Answer("Digest nonce=1"), kCredentials);
  EXPECT_EQ(context_, nullptr);
}

TEST_F(HttpAuthTest, DigestMatchesRfc2617) {
  const auto digest = [&](const std::string& cnonce) {
    return HttpDigest("GET", "/dir/index.html", user_, password_, kRealm, kNonce, cnonce);
  };
  EXPECT_EQ(digest("0a4f113b"), "6629fae49393a05397450978507c4ef1");

  const std::string challenge = std::string("Digest realm=\"") + kRealm +
                                "\", qop=\"auth-int,auth\", nonce=\"" + kNonce + "\", opaque=5c";
  ASSERT_EQ(Answer(challenge), kResponse);
  std::string cnonce;
  ASSERT_TRUE(HttpHasAttribute(HttpParseAttributes(response_), "cnonce", &cnonce));
  EXPECT_EQ(response_,
            "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
            "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", qop=auth, "
            "nc=00000001, cnonce=\"" +
                cnonce + "\", response=\"" + digest(cnonce) + "\", opaque=\"5c\"");
  EXPECT_EQ(Answer(challenge), kCredentials);
}

TEST_F(HttpAuthTest, DigestWithoutQopTakesTheOlderForm) {
  ASSERT_EQ(Answer(std::string("Digest realm=") + kRealm + ", nonce=" + kNonce), kResponse);
  EXPECT_EQ(response_,
            "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
            "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
            "response=\"670fd8c2df070c60b045671b8b24ff02\"");
}

TEST_F(HttpAuthTest, NegotiateEndsAtARefusalAFailureOrTheTenthLeg) {
  BeginNegotiate();
  EXPECT_EQ(Answer("Negotiate"), kCredentials);
  EXPECT_EQ(Answer("Negotiate YmFk"), kError);
  EXPECT_EQ(Answer("Negotiate ZW5k"), kError);

  BeginNegotiate();
  for (int leg = 1; leg < 10; ++leg) ASSERT_EQ(Answer("Negotiate YWI="), kResponse);
  EXPECT_EQ(response_, "Negotiate YmE=");
  EXPECT_EQ(Answer("Negotiate YWI="), kError);
}

}  // namespace
}  // namespace base
