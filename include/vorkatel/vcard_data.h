// Data objects of vCards (XEP-0054).

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "vorkatel/protocol_info.h"

// A vCard's photo.
class VORKATEL_API CPhoto : public CProtocolInfo {
 public:
  CPhoto();
  VORKATEL_COPYABLE(CPhoto) override;

  // Copies the bytes. False, with nothing changed, when there are none.
  bool SetData(const char* data, int length);

  std::string m_type;    // A MIME type.
  std::string m_extVal;  // Where to fetch the picture from.
  uint32_t m_length = 0;
  std::unique_ptr<char[]> m_data;  // A received picture of 100 bytes or fewer is dropped.
  bool m_unchanged = true;  // Until this is cleared, publishing the own vCard leaves the data out.
};

// A vCard, or the request for one.
class VORKATEL_API CVCardOperator : public CProtocolInfo {
 public:
  CVCardOperator();
  VORKATEL_COPYABLE(CVCardOperator) override;

  // Indexes of `m_fields`. 3 is unused.
  enum Field : int {
    kJabberId = 0,
    kFullName = 1,
    kNickname = 2,
    kMood = 4,
    kEmail = 5,
    kBirthday = 6,
    kCountry = 7,
    kRegion = 8,
    kLocality = 9,
    kPostalCode = 10,
    kStreet = 11,
    kCellPhone = 12,
    kVoicePhone = 13,
    kUrl = 14,
    kDescription = 15,
    kGender = 16,
    kOccupation = 17,
    kInterest = 18,
    kMarriage = 19,
    kDegree = 20,
    kStature = 21,
    kWeight = 22,
    kBloodType = 23,
    kMsn = 24,
    kWebApp = 25,
    kFieldCount = 26,
  };

  // The name of the field's element. Empty for 3, kMsn, kWebApp and what is out of range.
  static std::string IndexTostr(int index);

  void SetPhoto(const CPhoto& photo);

  std::string m_requestId;  // The stanza's id. A request may leave it empty.
  std::string m_jid;        // Whose vCard it is. Empty asks for the own.
  std::array<std::string, kFieldCount> m_fields;
  CPhoto m_photo;
  bool m_fullRequest = false;  // False asks only where the photo is.
};
