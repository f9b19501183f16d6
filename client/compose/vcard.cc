#include "client/compose/vcard.h"

#include "base/text/base64.h"
#include "client/compose/fields.h"
#include "client/constants.h"

namespace client {
namespace {

using xmpp::XmlElement;
using Card = CVCardOperator;

void AddPhoto(XmlElement& vcard, const CPhoto& photo, bool with_picture) {
  XmlElement& element = vcard.AddChild(xmpp::QN_VCARD_PHOTO);
  AddOptionalChild(element, QN_VCARD_TYPE, photo.m_type);
  AddOptionalChild(element, QN_VCARD_EXTVAL, photo.m_extVal);
  if (!with_picture || !photo.m_data) return;
  AddOptionalChild(element, xmpp::QN_VCARD_BINVAL,
                   base::Base64::EncodeFromArray(photo.m_data.get(), photo.m_length));
}

// An entry whose first child, an empty one, says of which sort it is.
XmlElement& AddEntry(XmlElement& vcard, const xmpp::QName& name, const xmpp::QName& sort) {
  return vcard.AddChild(name).AddElement(XmlElement(sort));
}

}  // namespace

XmlElement WriteVCard(const Card& card, bool with_picture) {
  const auto& fields = card.m_fields;
  XmlElement vcard(xmpp::QN_VCARD, xmpp::kDeclareNamespace);
  vcard.AddTextChild(QN_VCARD_JABBERID, card.m_jid)
      .AddTextChild(xmpp::QN_VCARD_FN, fields[Card::kFullName])
      .AddTextChild(xmpp::QN_VCARD_NICKNAME, fields[Card::kNickname]);
  AddPhoto(vcard, card.m_photo, with_picture);
  vcard.AddTextChild(QN_VCARD_X_MOOD, fields[Card::kMood]);
  vcard.AddChild(QN_VCARD_EMAIL).AddTextChild(QN_VCARD_USERID, fields[Card::kEmail]);
  vcard.AddTextChild(QN_VCARD_BDAY, fields[Card::kBirthday]);
  AddEntry(vcard, QN_VCARD_ADR, QN_VCARD_HOME)
      .AddTextChild(QN_VCARD_CTRY, fields[Card::kCountry])
      .AddTextChild(QN_VCARD_REGION, fields[Card::kRegion])
      .AddTextChild(QN_VCARD_LOCALITY, fields[Card::kLocality])
      .AddTextChild(QN_VCARD_STREET, fields[Card::kStreet])
      .AddTextChild(QN_VCARD_PCODE, fields[Card::kPostalCode]);
  AddEntry(vcard, QN_VCARD_TEL, QN_VCARD_CELL)
      .AddTextChild(QN_VCARD_NUMBER, fields[Card::kCellPhone]);
  AddEntry(vcard, QN_VCARD_TEL, QN_VCARD_VOICE)
      .AddTextChild(QN_VCARD_NUMBER, fields[Card::kVoicePhone]);
  vcard.AddTextChild(QN_VCARD_URL, fields[Card::kUrl])
      .AddTextChild(QN_VCARD_DESC, fields[Card::kDescription])
      .AddTextChild(QN_VCARD_X_GENDER, fields[Card::kGender])
      .AddTextChild(QN_VCARD_X_OCCUPATION, fields[Card::kOccupation])
      .AddTextChild(QN_VCARD_X_INTEREST, fields[Card::kInterest])
      .AddTextChild(QN_VCARD_X_MARRIAGE, fields[Card::kMarriage])
      .AddTextChild(QN_VCARD_X_DEGREE, fields[Card::kDegree])
      .AddTextChild(QN_VCARD_X_STATURE, fields[Card::kStature])
      .AddTextChild(QN_VCARD_X_WEIGHT, fields[Card::kWeight])
      .AddTextChild(QN_VCARD_X_BLOODTYPE, fields[Card::kBloodType])
      .AddTextChild(QN_VCARD_X_MSN, fields[Card::kMsn])
      .AddTextChild(QN_VCARD_X_WEBAPP, fields[Card::kWebApp]);
  return vcard;
}

}  // namespace client
