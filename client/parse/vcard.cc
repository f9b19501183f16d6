/*
 * Flattens a vCard answer into one card object. Plain text fields are driven by a table, while
 * phones and the photo have readers of their own, because those must choose between several
 * elements. The result is never null, and fields the vCard lacks do not stop the others from being
 * read.
 */
#include "client/parse/vcard.h"

#include "base/text/base64.h"
#include "client/constants.h"
#include "client/parse/fields.h"

namespace client {
namespace {

using xmpp::XmlElement;
using Card = CVCardOperator;

// What is no longer than this is taken for a placeholder.
constexpr size_t kLongestIgnoredPhoto = 100;

// One row copies the text of one element into m_fields at the given index. The element lies
// directly in the vCard or one level down, inside the parent.
struct TextField {
  Card::Field index;
  const xmpp::QName* name;
  const xmpp::QName* parent = nullptr;  // Null for the vCard itself.
};

// The phone numbers are not listed, since their elements share one name and differ only by a
// marker inside; ReadPhones fills those two indexes. An index used twice would be overwritten by
// the later row.
constexpr TextField kTextFields[] = {
    {Card::kJabberId, &QN_VCARD_JABBERID},
    {Card::kFullName, &xmpp::QN_VCARD_FN},
    {Card::kNickname, &xmpp::QN_VCARD_NICKNAME},
    {Card::kMood, &QN_VCARD_X_MOOD},
    {Card::kEmail, &QN_VCARD_USERID, &QN_VCARD_EMAIL},
    {Card::kBirthday, &QN_VCARD_BDAY},
    {Card::kCountry, &QN_VCARD_CTRY, &QN_VCARD_ADR},
    {Card::kRegion, &QN_VCARD_REGION, &QN_VCARD_ADR},
    {Card::kLocality, &QN_VCARD_LOCALITY, &QN_VCARD_ADR},
    {Card::kPostalCode, &QN_VCARD_PCODE, &QN_VCARD_ADR},
    {Card::kStreet, &QN_VCARD_STREET, &QN_VCARD_ADR},
    {Card::kUrl, &QN_VCARD_URL},
    {Card::kDescription, &QN_VCARD_DESC},
    {Card::kGender, &QN_VCARD_X_GENDER},
    {Card::kOccupation, &QN_VCARD_X_OCCUPATION},
    {Card::kInterest, &QN_VCARD_X_INTEREST},
    {Card::kMarriage, &QN_VCARD_X_MARRIAGE},
    {Card::kDegree, &QN_VCARD_X_DEGREE},
    {Card::kStature, &QN_VCARD_X_STATURE},
    {Card::kWeight, &QN_VCARD_X_WEIGHT},
    {Card::kBloodType, &QN_VCARD_X_BLOODTYPE},
    {Card::kMsn, &QN_VCARD_X_MSN},
    {Card::kWebApp, &QN_VCARD_X_WEBAPP},
};

// A marker child tells the kind of number, and the cell marker wins if both are there. Numbers
// with neither marker are skipped. Of several numbers of one kind the last remains: voice numbers
// 11 and then 22 leave 22.
void ReadPhones(const XmlElement& vcard, Card& card) {
  for (const XmlElement& phone : vcard.Elements(QN_VCARD_TEL)) {
    const std::string& number = phone.TextNamed(QN_VCARD_NUMBER);
    if (phone.FirstNamed(QN_VCARD_CELL)) {
      card.m_fields[Card::kCellPhone] = number;
    } else if (phone.FirstNamed(QN_VCARD_VOICE)) {
      card.m_fields[Card::kVoicePhone] = number;
    }
  }
}

void ReadPicture(const XmlElement* base64, const XmlElement* type, CPhoto& photo) {
  // A picture is of use only with its type, so both are required and the photo stays untouched
  // otherwise.
  if (!base64 || !type) return;
  const std::string bytes = base::Base64::Decode(base64->BodyText());
  // The limit applies to the decoded bytes. For example, 136 base64 characters ending in two
  // padding signs decode to 100 bytes and are dropped, while 101 bytes would be kept.
  if (bytes.size() <= kLongestIgnoredPhoto) return;
  // The buffer is local and dies with this call, so the photo must end up with its own copy of the
  // bytes.
  photo.SetData(bytes.data(), static_cast<int>(bytes.size()));
  photo.m_type = type->BodyText();
}

void ReadPhoto(const XmlElement& vcard, CPhoto& photo) {
  // The standard photo element wins merely by being there. If its picture is missing or too small,
  // the plain one is not tried. The external address is stored even when no picture follows.
  if (const XmlElement* own = vcard.FirstNamed(xmpp::QN_VCARD_PHOTO)) {
    photo.m_extVal = own->TextNamed(QN_VCARD_EXTVAL);
    ReadPicture(own->FirstNamed(xmpp::QN_VCARD_BINVAL), own->FirstNamed(QN_VCARD_TYPE), photo);
  } else if (const XmlElement* plain = vcard.FirstNamed(QN_PLAIN_PHOTO)) {
    ReadPicture(plain->FirstNamed(QN_PLAIN_BINVAL), plain->FirstNamed(QN_PLAIN_TYPE), photo);
  }
}

}  // namespace

RefPtr<CVCardOperator> ParseVCard(const XmlElement& answer, const std::string& own_jid) {
  auto card = MakeRef<Card>();
  const std::string& sender = answer.Attr(xmpp::QN_FROM);
  // A server may leave out the sender when it answers about the user's own account.
  card->m_jid = sender.empty() ? own_jid : sender;
  card->m_requestId = answer.Attr(xmpp::QN_ID);

  const XmlElement& vcard = Child(answer, xmpp::QN_VCARD);
  for (const auto& [index, name, parent] : kTextFields) {
    card->m_fields[index] = (parent ? Child(vcard, *parent) : vcard).TextNamed(*name);
  }
  ReadPhones(vcard, *card);
  ReadPhoto(vcard, card->m_photo);
  return card;
}

}  // namespace client
