// Data objects of peer-to-peer sessions: what a session observer is told, and what a request to
// ISession carries.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vorkatel/protocol_info.h"
#include "vorkatel/records.h"

// A session's key.
class VORKATEL_API CJSessionId {
 public:
  CJSessionId();
  CJSessionId(std::string id, std::string initiator);
  VORKATEL_COPYABLE(CJSessionId);

  bool operator==(const CJSessionId& other) const;

  std::string m_id;
  std::string m_initiator;  // The JID of who began the session.
};

// A name and a value.
class VORKATEL_API SessionAttr {
 public:
  SessionAttr();
  VORKATEL_COPYABLE(SessionAttr);

  void SetName(const std::string& name);
  std::string GetName() const;
  void SetValue(const std::string& value);
  std::string GetValue() const;

  std::string m_name;
  std::string m_value;
};

// One node of an attribute tree. It owns its attributes and children, and keeps their order. A
// lookup that finds nothing gives null.
class VORKATEL_API SessionObj : public SessionAttr {
 public:
  SessionObj();
  SessionObj(const SessionObj&) = delete;
  SessionObj& operator=(const SessionObj&) = delete;
  virtual ~SessionObj();

  // Appends, or replaces the value. False for an empty name.
  bool AddAttr(const std::string& name, const std::string& value);
  // Takes `attr` over, unless it is null or its name is taken.
  bool AddAttr(SessionAttr* attr);
  SessionAttr* GetAttr(const std::string& name) const;
  SessionAttr* AtAttr(unsigned index) const;
  unsigned CountAttr() const;

  SessionObj* Parent() const;
  // Returns the previous parent. Null changes nothing and gives null.
  SessionObj* Parent(SessionObj* parent);

  // Takes `child` over, unless it is null or its name is empty or taken. Its parent is not set.
  bool AddChild(SessionObj* child);
  SessionObj* GetChild(const std::string& name) const;
  SessionObj* AtChild(unsigned index) const;
  unsigned CountChild() const;

 private:
  struct Block;

  std::unique_ptr<Block> m_block;
};

// The files and folders of a transfer. A copy has records of its own.
class VORKATEL_API CJFileItem {
 public:
  CJFileItem();
  VORKATEL_COPYABLE(CJFileItem);

  // The numbered fields and the flag are the host's own: the library only copies them.
  struct VORKATEL_API Item {
    enum Kind : uint32_t { kFile = 0, kImage = 1, kFolder = 2 };

    Item();
    VORKATEL_COPYABLE(Item);

    std::string name;
    std::string text1;
    std::string text2;
    uint32_t kind = kFile;
    uint32_t size = 0;      // In bytes.
    uint32_t sizeHigh = 0;  // Always 0.
    uint32_t width = 0;     // Of an image, like the height.
    uint32_t height = 0;
    int32_t value1 = -1;
    int32_t value2 = 1;
    std::string text3;
    std::string text4;
    uint32_t value3 = 0;
    std::string text5;
    std::string text6;
    std::string text7;
    uint32_t value4 = 0;
    bool flag = false;
  };

  // Null when out of range.
  const Item* At(unsigned index) const;
  bool Add(const Item& item);
  // False when out of range.
  bool Remove(unsigned index);
  unsigned Counts() const;

 private:
  std::unique_ptr<std::vector<Item>> m_items;
};

// Who a session is with, and what is happening to it.
class VORKATEL_API SSessionBase : public CProtocolInfo {
 public:
  SSessionBase();
  VORKATEL_COPYABLE(SSessionBase) override;

  // 1 and 5 are served by the file side; 3, 4, 6 and 7 by the media side, where each stands for a
  // device.
  enum TSessionType_ : int32_t {
    kNoSession = 0,
    kFileTransfer = 1,
    kMediaDevice0 = 3,
    kMediaDevice1 = 4,
    kOtherFileTransfer = 5,
    kOtherMediaDevice0 = 6,
    kMediaDevice2 = 7,
  };

  // Valid while `m_peerJid` is unchanged.
  const char* GetPeerJid() const;
  TSessionType_ GetSessionType() const;
  void SetSessionType(TSessionType_ type);

  std::string m_from;  // The peer.
  std::string m_to;    // In a report: the own JID.
  std::string m_peerJid;
  std::string m_sid;  // In a report: the initiator's JID.
  std::string m_spare1;
  CReason m_reason;
  int32_t m_action = 0;  // What a request asks for, or what a report tells of.
  TSessionType_ m_sessionType = kNoSession;
};

// A request about a session, or a report of one.
class VORKATEL_API CSessionOperator : public SSessionBase {
 public:
  CSessionOperator();
  CSessionOperator(const CSessionOperator&) = delete;
  CSessionOperator& operator=(const CSessionOperator&) = delete;
  ~CSessionOperator() override;

  // The operator owns its attribute tree and its file list. Create makes one at its first call;
  // until then Get gives null.
  SessionObj* CreateSessionObj();
  const SessionObj* GetSessionObj() const;
  CJFileItem* CreateFileItem();
  const CJFileItem* GetFileItem() const;

  // `m_to`, after giving it the resource "qz" if it has none.
  std::string GetTo();

  std::string m_sessionId;  // Both parts of the key in one text.
  std::string m_param;      // The note that goes with the action.
  CJSessionId m_jsessionId;
  uint32_t m_reserved = 0;
  std::unique_ptr<SessionObj> m_sessionObj;
  std::unique_ptr<CJFileItem> m_fileItems;
};
