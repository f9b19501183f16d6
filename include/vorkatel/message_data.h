// Data objects of messages. `m_from` is filled on receipt; `m_to` is where a command sends to.

#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "vorkatel/protocol_info.h"
#include "vorkatel/records.h"

// A chat or room message, a notice or a received survey.
class VORKATEL_API CMessageOperator : public CProtocolInfo {
 public:
  CMessageOperator();
  CMessageOperator(eMessageSource source, eMessageType type);
  VORKATEL_COPYABLE(CMessageOperator) override;

  // The font: a "div" element of "qz:font", as XML text.
  std::string im_config() const;
  void im_config(const std::string& xml);
  std::string picture_url() const;
  void picture_url(const std::string& url);

  // Access to `m_values`. An absent key reads as the empty text.
  void setValue(const char* key, const std::string& value);
  std::string getValue(const char* key) const;

  void pushPicInfo(const tagPicInfo& picture);
  std::vector<tagPicInfo>& GetPicInfoVec();

  eMessageSource m_source = eMessageSource::kReceived;
  eMessageType m_type = eMessageType::kChat;
  int32_t m_senderKind = 0;  // The kind of service that the sender's domain is; 0 for a user's.
  std::string m_from;
  std::string m_to;
  std::string m_body;
  // When a delayed message was sent: the stamp of "jabber:x:delay" as the server wrote it, which
  // that element writes as "CCYYMMDDThh:mm:ss" in UTC; or else that of "urn:xmpp:delay", converted
  // to the same form (and empty where it is no valid time with its zone).
  std::string m_stamp;
  std::string m_subject;        // Of a notice.
  std::string m_name;           // The sender's display name.
  bool m_normalNotice = false;  // The notice had the type "normal", not "headline".
  bool m_hasImage = false;      // It has a screenshot: see the values "img-src" and "img-from".
  std::string m_surveyTopic;
  std::string m_surveyUrl;
  // Free for the host, but for "imconfig" and "picurl", which im_config and picture_url keep, and
  // "img-src" and "img-from", which a received screenshot fills.
  CStringVec m_values;
  CReason m_error;              // Never filled, since a message of the type "error" is dropped.
  std::list<std::string> m_cc;  // Further recipients to send to (XEP-0033); empty on receipt.
  std::vector<tagPicInfo> m_picInfos;
};

// Whether a user is typing (XEP-0085), or a call for attention (XEP-0224).
class VORKATEL_API CChatStateOperator : public CProtocolInfo {
 public:
  CChatStateOperator();
  VORKATEL_COPYABLE(CChatStateOperator) override;

  enum State : int32_t { kComposing = 0, kPaused = 1, kAttention = 2 };

  std::string m_from;
  std::string m_to;
  int32_t m_state = kComposing;
};

// An outgoing survey. It arrives as a CMessageOperator of the type kSurvey.
class VORKATEL_API CSendSurveyOperator : public CProtocolInfo {
 public:
  CSendSurveyOperator();
  VORKATEL_COPYABLE(CSendSurveyOperator) override;

  std::string m_from;
  std::string m_to;
  std::string m_topic;
  std::string m_url;
};

// The steps of an invitation to a voice channel or a community.
struct JInvitation {
  enum : int { kInvite = 0, kAccept = 1, kDeny = 2 };
};

// An invitation to a voice channel, or its answer.
class VORKATEL_API CBexVoiceOperator : public CProtocolInfo {
 public:
  CBexVoiceOperator();
  VORKATEL_COPYABLE(CBexVoiceOperator) override;

  // "invite", "accept", "deny", or the empty text.
  static std::string ConvertResultToStr(int result);

  std::string m_from;
  std::string m_to;
  std::string m_channel;
  int32_t m_result = JInvitation::kInvite;
};

// An invitation to a community, or its answer.
class VORKATEL_API CComunitryOperator : public CProtocolInfo {
 public:
  CComunitryOperator();
  VORKATEL_COPYABLE(CComunitryOperator) override;

  // "invite", "accept", "deny", or the empty text.
  static std::string ConverComResultToStr(int result);

  std::string m_from;
  std::string m_to;
  std::string m_channel;
  std::string m_groupName;
  int32_t m_result = JInvitation::kInvite;
};

// The notice that a file was left on the server for the recipient.
class VORKATEL_API SOffLineFileOperator : public CProtocolInfo {
 public:
  SOffLineFileOperator();
  VORKATEL_COPYABLE(SOffLineFileOperator) override;

  std::string m_from;
  std::string m_to;
  std::string m_body;
  std::string m_fileId;
  std::string m_fileName;
  std::string m_fileUrl;
  std::string m_token;  // Authorises the download.
  int32_t m_blocks = 0;
};

// One notification. A system message has no fields of these names, and lends four of them.
struct XNotifyRecord {
  std::string m_group;
  std::string m_user;      // Of a system message or a system notification: the sender.
  std::string m_time;      // Of a system message: when it expires.
  std::string m_priority;  // Of a system message: its action's link.
  std::string m_tags;      // Of a system message: its action.
  std::string m_content;
  std::string m_media;
  std::string m_id;  // Of a system message: its type.
};

// The notifications that arrived in one stanza.
class VORKATEL_API CXNotifyOperator : public CProtocolInfo {
 public:
  CXNotifyOperator();
  VORKATEL_COPYABLE(CXNotifyOperator) override;

  unsigned size() const;

  std::list<XNotifyRecord> m_items;
};
