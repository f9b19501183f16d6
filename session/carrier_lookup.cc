#include "session/carrier_lookup.h"

#include "base/io/memory_stream.h"
#include "base/text/ascii.h"
#include "http/async_http_request.h"

namespace p2p {
namespace {

constexpr char kLookupPath[] = "/iplookup/iplookup.php?charset=utf-8&type=1&format=text";
constexpr char kUnknownAddress[] = "-1";
constexpr size_t kCarrierField = 7;

}  // namespace

CarrierLookup::CarrierLookup(const base::SocketAddress& service, uint32_t address,
                             std::string_view user_agent, const base::ProxyInfo& proxy)
    : address_given_(address != 0), request_(new base::AsyncHttpRequest(user_agent)) {
  request_->set_host(service.IPAsString());
  request_->set_port(service.port());
  request_->set_proxy(proxy);
  request_->request().path = kLookupPath;
  if (address_given_) request_->request().path += "&ip=" + base::SocketAddress::IPToString(address);
  request_->response().document = std::make_unique<base::MemoryStream>();
  request_->SignalWorkDone.Connect(this, [this](base::SignalThread*) { OnAnswer(); });
  request_->Start();
}

CarrierLookup::~CarrierLookup() { request_->Destroy(); }

void CarrierLookup::OnAnswer() {
  const base::HttpResponseData& response = request_->response();
  if (request_->error() != base::HTTP_ERR_NONE || response.status != base::kHttpOk) return;
  const std::vector<std::string> fields =
      base::SplitString(static_cast<const base::MemoryStream&>(*response.document).data(), "\t");
  if (!address_given_ && !fields.empty() && fields.front() == kUnknownAddress) {
    SignalAddressNeeded();
  } else if (fields.size() > kCarrierField) {
    SignalCarrierCode(fields[kCarrierField]);
  }
}

}  // namespace p2p
