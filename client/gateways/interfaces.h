// Gateways (XEP-0100) as a host would see them: server components that connect the user to other IM
// services. Any thread may call these, also from inside OnNotify.

#pragma once

#include <cstddef>
#include <cstdint>

#include "vorkatel/notifier.h"
#include "vorkatel/protocol_info.h"

namespace client {

enum class GatewayType : int32_t { kNone = 0, kMsn = 1, kDadev = 2, kYahoo = 3 };

// An observer gets the GatewayType as the code.
enum class GatewayEvent {
  kRegistered = 1000,
  kRegistrationFailed = 1001,
  kUnregistered = 1002,
  kUnregistrationFailed = 1003,
  kLoggedIn = 1004,
  kLoginFailed = 1005,
  kLoggedOut = 1006,
  kAccountChangeFailed = 1009,
  kSettingsRead = 1011,  // The data is 1.
  kManagerDestroyed = 1013,
  kDiscovered = 1014,
  kConnectionLost = 1016,  // The data is the presence's show value.
};

struct tagJGatewayInfo {
  static constexpr size_t kTextSize = 255;  // With the terminator. A longer text is cut.

  GatewayType type;
  bool auto_login;
  char user[kTextSize];
  char unused1;
  char password[kTextSize];
  char unused2[4];
};
static_assert(sizeof(tagJGatewayInfo) == 520 && offsetof(tagJGatewayInfo, password) == 261);

// Lasts until it is removed or the network object logs out. What talks to the server gives 0 once
// that is under way, and -1 unless the network object is online.
class IJGateway {
 public:
  // A null text keeps the stored one. Registers the account unless it is the registered one.
  virtual int Login(const char* user, const char* password, bool auto_login) = 0;
  virtual int RemoveAccount() = 0;
  // Also logs in. 1 while a log-in is under way, 2 when online, -1 while logging out.
  virtual int SetAutoLogin(bool auto_login) = 0;
  virtual int Logoff() = 0;
  // Only when online. `name` and `group` are for the roster, and may be null.
  virtual int AddContact(const char* legacy_id, const char* name, const char* group) = 0;
  virtual GatewayType GetType() = 0;
  // -1 while the account is unknown; the gateway is then asked for it.
  virtual int GetInfo(tagJGatewayInfo* info) = 0;
  // Whether the auto-login flag is kept in private storage.
  virtual void SetKeepSettings(bool keep) = 0;
  virtual bool GetKeepSettings() = 0;

 protected:
  ~IJGateway() = default;
};

class IJGatewayManager : public TProtocolBase {
 public:
  // Observers are borrowed, and called on the network object's thread with a GatewayEvent.
  virtual void Attach(IJMsgObserver* observer) = 0;
  // The first of that type, or null.
  virtual IJGateway* GetGateway(GatewayType type) = 0;
  virtual void Detach(IJMsgObserver* observer) = 0;
  // 0, or -1 when there is none of that type.
  virtual int RemoveGateway(GatewayType type) = 0;

 protected:
  ~IJGatewayManager() = default;
};

}  // namespace client
