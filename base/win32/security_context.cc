// Negotiate and NTLM through the system's security support providers.

#include "base/net/security_context.h"

#include <vector>

#include "base/win32/sspi.h"

namespace base {
namespace {

constexpr size_t kTokenSize = 12000;
constexpr ULONG kRequirements =
    ISC_REQ_REPLAY_DETECT | ISC_REQ_SEQUENCE_DETECT | ISC_REQ_CONFIDENTIALITY;

// A text in UTF-16 that leaves no copy behind.
class SecretText {
 public:
  explicit SecretText(std::string_view text)
      : units_(text.size() + 1),
        size_(MultiByteToWideChar(CP_UTF8, 0, text.data(), text.size(),
                                  reinterpret_cast<wchar_t*>(data()), units_.size())) {}
  ~SecretText() { SecureZeroMemory(data(), units_.size() * sizeof units_[0]); }

  unsigned short* data() { return units_.data(); }
  ULONG size() const { return size_; }

 private:
  std::vector<unsigned short> units_;
  const ULONG size_;
};

class SspiContext : public SecurityContext {
 public:
  explicit SspiContext(std::string target) : target_(std::move(target)) {}

  bool Acquire(const wchar_t* package, const SecurityIdentity* identity) {
    if (!identity) return SUCCEEDED(handles_.Acquire(package, nullptr));
    SecretText user(identity->user);
    SecretText domain(identity->domain);
    SecretText password(identity->password);
    SEC_WINNT_AUTH_IDENTITY_W record = {user.data(),
                                        user.size(),
                                        domain.data(),
                                        domain.size(),
                                        password.data(),
                                        password.size(),
                                        SEC_WINNT_AUTH_IDENTITY_UNICODE};
    return SUCCEEDED(handles_.Acquire(package, &record));
  }

  bool Step(std::string_view peer_token, std::string* token) override {
    std::string received(peer_token);
    token->resize(kTokenSize);
    SecBuffer in[] = {{received.size(), SECBUFFER_TOKEN, received.data()}};
    SecBuffer out[] = {{token->size(), SECBUFFER_TOKEN, token->data()}};
    SecBufferDesc input = win32::Describe(in);
    SecBufferDesc output = win32::Describe(out);
    status_ = handles_.Initialize(target_, kRequirements, SECURITY_NATIVE_DREP, &input, &output);
    token->resize(SUCCEEDED(status_) ? out[0].cbBuffer : 0);
    return SUCCEEDED(status_);
  }

  bool Complete(std::string* token) override {
    if (status_ != SEC_I_COMPLETE_NEEDED && status_ != SEC_I_COMPLETE_AND_CONTINUE) return true;
    SecBuffer out[] = {{token->size(), SECBUFFER_TOKEN, token->data()}};
    SecBufferDesc output = win32::Describe(out);
    return SUCCEEDED(CompleteAuthToken(handles_.context(), &output));
  }

 private:
  const std::string target_;
  win32::SspiHandles handles_;
  SECURITY_STATUS status_ = SEC_E_OK;
};

}  // namespace

std::unique_ptr<SecurityContext> SecurityContext::Create(SecurityPackage package,
                                                         const std::string& target,
                                                         const SecurityIdentity* identity) {
  auto context = std::make_unique<SspiContext>(target);
  const wchar_t* const name = package == SecurityPackage::kNtlm ? L"NTLM" : L"Negotiate";
  if (!context->Acquire(name, identity)) return nullptr;
  return context;
}

}  // namespace base
