#include "base/net/win_firewall.h"
#include "base/win32/system.h"

// They need the definitions above.
#include <netfw.h>
#include <oleauto.h>
#include <wrl/client.h>

namespace base {
namespace {

using Microsoft::WRL::ComPtr;

struct TextFreer {
  void operator()(BSTR text) const { SysFreeString(text); }
};

std::unique_ptr<OLECHAR, TextFreer> ComText(const std::string& text) {
  return {SysAllocString(win32::Wide(text).c_str()), {}};
}

template <typename Interface>
bool CreateObject(const CLSID& type, ComPtr<Interface>& object) {
  return SUCCEEDED(
      CoCreateInstance(type, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(object.GetAddressOf())));
}

class ComProfile : public FirewallProfile {
 public:
  bool Connect() {
    return CreateObject(__uuidof(NetFwMgr), manager_) &&
           SUCCEEDED(manager_->get_LocalPolicy(&policy_)) &&
           SUCCEEDED(policy_->get_CurrentProfile(&profile_));
  }

  bool Enabled() override {
    VARIANT_BOOL enabled = VARIANT_FALSE;
    return SUCCEEDED(profile_->get_FirewallEnabled(&enabled)) && enabled;
  }

  Listing FindApplication(const std::string& path) override {
    ComPtr<INetFwAuthorizedApplications> list;
    ComPtr<INetFwAuthorizedApplication> entry;
    if (FAILED(profile_->get_AuthorizedApplications(&list)) ||
        FAILED(list->Item(ComText(path).get(), &entry)) || !entry) {
      return Listing::kUnknown;
    }
    VARIANT_BOOL enabled = VARIANT_FALSE;
    entry->get_Enabled(&enabled);
    return enabled ? Listing::kEnabled : Listing::kDisabled;
  }

  bool AddApplication(const std::string& path, const std::string& name, bool enabled) override {
    ComPtr<INetFwAuthorizedApplications> list;
    ComPtr<INetFwAuthorizedApplication> entry;
    return SUCCEEDED(profile_->get_AuthorizedApplications(&list)) &&
           CreateObject(__uuidof(NetFwAuthorizedApplication), entry) &&
           SUCCEEDED(entry->put_ProcessImageFileName(ComText(path).get())) &&
           SUCCEEDED(entry->put_Name(ComText(name).get())) &&
           SUCCEEDED(entry->put_Enabled(enabled ? VARIANT_TRUE : VARIANT_FALSE)) &&
           SUCCEEDED(list->Add(entry.Get()));
  }

 private:
  ComPtr<INetFwMgr> manager_;
  ComPtr<INetFwPolicy> policy_;
  ComPtr<INetFwProfile> profile_;
};

}  // namespace

std::unique_ptr<FirewallProfile> FirewallProfile::Open() {
  auto profile = std::make_unique<ComProfile>();
  if (!profile->Connect()) return nullptr;
  return profile;
}

}  // namespace base
