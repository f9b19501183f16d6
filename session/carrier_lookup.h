// Asks an outside service which network carrier an address belongs to. It belongs to the thread
// that creates it, and deleting it abandons the question.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/net/proxy_info.h"
#include "base/net/socket_address.h"
#include "base/thread/signal.h"

namespace base {
class AsyncHttpRequest;
}

namespace p2p {

// The service's codes for the well-known carriers. The table that counts is the XMPP server's.
inline constexpr std::pair<std::string_view, std::string_view> kWellKnownCarriers[] = {
    {"3", "telcom"}, {"1", "netcom"}, {"60", "edu"}};

class CarrierLookup : public base::HasSlots {
 public:
  // With an `address` of 0 the service judges by where the request comes from.
  CarrierLookup(const base::SocketAddress& service, uint32_t address, std::string_view user_agent,
                const base::ProxyInfo& proxy);
  ~CarrierLookup() override;

  // At most one of these fires, and none when the service fails.
  base::Signal<const std::string&> SignalCarrierCode;
  base::Signal<> SignalAddressNeeded;

 private:
  void OnAnswer();

  const bool address_given_;
  base::AsyncHttpRequest* const request_;  // Owns itself.
};

}  // namespace p2p
