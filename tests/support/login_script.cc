#include "tests/support/login_script.h"

#include "base/text/base64.h"
#include "tests/support/stream_splitter.h"

namespace test {
namespace {

// The text that follows the tag which begins with `tag`.
std::string TextAfter(std::string_view piece, std::string_view tag) {
  const size_t start = piece.find('>', piece.find(tag)) + 1;
  return std::string(piece.substr(start, piece.find('<', start) - start));
}

// "\0user\0password", "\0user@domain\0cookie" or "user@domain".
std::string UserOf(std::string_view auth) {
  std::string user = base::Base64::Decode(TextAfter(auth, "<auth"));
  if (user.starts_with('\0')) user.erase(0, 1);
  return user.substr(0, user.find_first_of(std::string_view("@\0", 2)));
}

}  // namespace

std::optional<std::string> LoginPlayer::Answer(std::string_view piece) {
  if (over_) return std::nullopt;
  const std::string answer = ReplaceAll(Choose(piece), "$ID", AttributeOf(piece, "id"));
  return ReplaceAll(answer, "$JID", jid());
}

std::string LoginPlayer::Choose(std::string_view piece) {
  const auto has = [piece](const char* text) { return piece.find(text) != piece.npos; };
  if (has("<stream:stream")) {
    domain_ = AttributeOf(piece, "to");
    return script_.header + (authenticated_ ? script_.features_after_auth : script_.features);
  }
  if (has("<starttls")) return script_.starttls;
  if (has("<fake-tls")) return script_.handshake;
  if (has("<abort")) return script_.abort;
  if (has("<auth")) {
    user_ = UserOf(piece);
    authenticated_ = true;
    return script_.auth;
  }
  if (has("<bind")) {
    if (has("<resource")) resource_ = TextAfter(piece, "<resource");
    return script_.bind;
  }
  over_ = has("<session");
  return over_ ? script_.session : "";
}

}  // namespace test
