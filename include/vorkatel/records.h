// Small records that several data objects share.

#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "vorkatel/protocol_info.h"

// Bits of a field `m_present`: which fields the stanza carried.
struct JField {
  enum : int {
    kJid = 0x1,
    kName = 0x2,
    kNick = 0x4,
    kAvatar = 0x8,
    kSubscription = 0x10,
    kAsk = 0x20,
    kServiceKind = 0x40,
    kUserType = 0x100,
    kMood = 0x200,
    kGroups = 0x400,
    kPhotoHash = 0x800,
    kProductStatus = 0x1000,
    kExt = 0x2000,
  };
};

// An error's code and text.
class VORKATEL_API CReason : public CProtocolInfo {
 public:
  CReason();
  // `text` may be null.
  CReason(int code, const char* text);
  VORKATEL_COPYABLE(CReason) override;

  // The code as decimal text.
  std::string code() const;
  // Reads the leading number; without one the code becomes 0.
  void code(const std::string& decimal);
  void text(const std::string& text);

  int32_t m_code = 0;
  std::string m_text;
};

// A map from text to text.
class VORKATEL_API CStringVec {
 public:
  CStringVec();
  VORKATEL_COPYABLE(CStringVec);

  // Inserts or overwrites.
  void add(const std::string& key, const std::string& value);
  // Both return false, and change nothing, when the key is absent.
  bool modify(const std::string& key, const std::string& value);
  bool get(const std::string& key, std::string& value) const;

  std::map<std::string, std::string> m_pairs;
};

// One picture placed inside a message's text.
struct VORKATEL_API tagPicInfo {
  tagPicInfo();
  VORKATEL_COPYABLE(tagPicInfo);

  int32_t type = 0;
  int32_t lStart = 0;  // Its first and last position in the text.
  int32_t lEnd = 0;
  std::string value;  // Identifies the picture.
};

// A request that the caller has written as XML text, for JCommand::kCustomIq.
class VORKATEL_API CCustomIqOperator : public CProtocolInfo {
 public:
  CCustomIqOperator();
  explicit CCustomIqOperator(const std::string& payload);
  VORKATEL_COPYABLE(CCustomIqOperator) override;

  // False: the payload is parsed, and sent only if it is one element. True: it is sent as it is.
  bool m_raw = false;
  // One whole stanza. An iq, message or presence written without a namespace is the stream's, as
  // are the elements in it that have none: "<iq type='get' id='d1'><query xmlns='...'/></iq>"
  // needs no xmlns='jabber:client'. A raw payload goes out unread, so it must be right as it is.
  std::string m_payload;
};
