/*
 * Reads one presence stanza in three independent ways: as a subscription, as a status and as a set
 * of profile fields. A subscription is recognised by looking its type up in a table, and the
 * status reader rejects only errors, so the caller has to try the subscription first. The profile
 * reader notes in m_present which fields arrived, which lets an empty value be told from one that
 * was not sent.
 */
#include "client/parse/presence.h"

#include <algorithm>
#include <iterator>

#include "base/text/number.h"
#include "client/constants.h"
#include "client/parse/event.h"
#include "client/parse/fields.h"
#include "client/presence_codes.h"

namespace client {
namespace {

using xmpp::XmlElement;
using Show = xmpp::Status::Show;

// Counted in bytes, not characters: a hundred characters of three bytes each already fill it.
constexpr size_t kLongestStatus = 300;

// Ties an attribute to the member that receives it and to the bit that reports it.
struct ProfileField {
  const xmpp::QName* attribute;
  std::string CBasicdataOperator::*field;
  int bit;
};

constexpr ProfileField kProfileFields[] = {
    {&xmpp::QN_NICK, &CBasicdataOperator::m_nick, JField::kNick},
    {&QN_AVATAR, &CBasicdataOperator::m_avatar, JField::kAvatar},
    {&QN_MOOD, &CBasicdataOperator::m_mood, JField::kMood},
    {&QN_PRODUCTSTATUS, &CBasicdataOperator::m_productStatus, JField::kProductStatus},
    {&xmpp::QN_EXT, &CBasicdataOperator::m_ext, JField::kExt},
};

// In UTF-8 the bytes 0x80 to 0xBF only continue a character, so a cut just before one would split
// it.
bool StartsCharacter(unsigned char byte) { return byte < 0x80 || (byte >= 0xC0 && byte <= 0xFD); }

std::string ShortenStatus(const std::string& text) {
  if (text.size() <= kLongestStatus) return text;
  // text[length] is the first byte to be dropped, and it exists because the text is longer than
  // the limit. If a three-byte character occupies bytes 299 to 301, byte 300 continues it and byte
  // 299 starts it, so 299 bytes are kept.
  size_t length = kLongestStatus;
  while (length > 0 && !StartsCharacter(text[length])) --length;
  return text.substr(0, length);
}

// Invisibility is told by the type attribute and overrides the show element. A show that maps to
// kNone counts as online.
Show ShowOf(const XmlElement& presence) {
  if (presence.Attr(xmpp::QN_TYPE) == STR_INVISIBLE) return Show::kInvisible;
  const Show show = ShowFromText(presence.TextNamed(xmpp::QN_SHOW));
  return show == Show::kNone ? Show::kOnline : show;
}

}  // namespace

RefPtr<CSubcribeOperator> ParseSubscription(const XmlElement& presence) {
  const auto* const types = std::begin(STR_SUBSCRIPTION_TYPES);
  const auto* const type =
      std::find(types, std::end(STR_SUBSCRIPTION_TYPES), presence.Attr(xmpp::QN_TYPE));
  if (type == std::end(STR_SUBSCRIPTION_TYPES)) return nullptr;

  const std::string& text = presence.TextNamed(xmpp::QN_STATUS);
  auto subscription = MakeAddressed<CSubcribeOperator>(presence);
  // The position in STR_SUBSCRIPTION_TYPES is the code that gets reported, so reordering that
  // table changes the meaning of m_kind.
  subscription->m_kind = static_cast<int32_t>(type - types);
  subscription->m_nick = TaggedValue(text, "nick");
  subscription->m_avatar = TaggedValue(text, "avatar");
  subscription->m_mood = TaggedValue(text, "mood");
  subscription->m_message = TaggedValue(text, "msg");
  return subscription;
}

std::optional<xmpp::Status> ParseStatus(const XmlElement& presence) {
  const std::string& type = presence.Attr(xmpp::QN_TYPE);
  if (type == xmpp::STR_ERROR) return std::nullopt;

  xmpp::Status status;
  status.jid = xmpp::Jid(presence.Attr(xmpp::QN_FROM));
  // Someone who has gone offline is reported by JID alone; a farewell text in the stanza is not
  // read.
  if (type == xmpp::STR_UNAVAILABLE) return status;

  status.available = true;
  status.status = ShortenStatus(presence.TextNamed(xmpp::QN_STATUS));
  status.priority = base::ParseLeadingNumber(presence.TextNamed(xmpp::QN_PRIORITY));
  status.stamp = Child(presence, xmpp::QN_DELAY_X).Attr(xmpp::QN_STAMP);
  status.show = ShowOf(presence);
  status.app_version = presence.TextNamed(QN_APP_VER);
  status.app_type = presence.TextNamed(QN_APP_TYPE);
  status.local_address = Child(presence, QN_WQS_LOCAL_X).TextNamed(QN_WQS_LOCAL_IP);
  return status;
}

RefPtr<CBasicdataOperator> ParseBasicData(const XmlElement& presence) {
  const XmlElement* photo =
      Child(presence, xmpp::QN_VCARD_UPDATE_X).FirstNamed(xmpp::QN_VCARD_UPDATE_PHOTO);
  const XmlElement& x = Child(presence, QN_X);
  if (!photo && !x.FirstAttr()) return nullptr;

  auto profile = MakeAddressed<CBasicdataOperator>(presence);
  if (photo) {
    // An empty photo element still sets the bit, so a contact without a picture differs from one
    // who says nothing about it.
    profile->m_photoHash = photo->BodyText();
    profile->m_present |= JField::kPhotoHash;
  }
  for (const auto& [attribute, field, bit] : kProfileFields) {
    if (x.GetAttr(*attribute, &((*profile).*field))) profile->m_present |= bit;
  }
  // The element may have attributes of which none is in the table, and then there is nothing to
  // report after all.
  return profile->m_present == 0 ? nullptr : profile;
}

}  // namespace client
