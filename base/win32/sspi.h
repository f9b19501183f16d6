// The two handles of one exchange with a security provider, released together.

#pragma once

#include "base/win32/system.h"

#define SECURITY_WIN32
#include <security.h>

namespace base::win32 {

class SspiHandles {
 public:
  SspiHandles() = default;
  SspiHandles(const SspiHandles&) = delete;
  SspiHandles& operator=(const SspiHandles&) = delete;
  ~SspiHandles() {
    if (context_created_) DeleteSecurityContext(&context_);
    if (credentials_acquired_) FreeCredentialsHandle(&credentials_);
  }

  CtxtHandle* context() { return &context_; }

  // Once only. `details` is the package's own record, or null.
  SECURITY_STATUS Acquire(const wchar_t* package, void* details) {
    TimeStamp expiry;
    const SECURITY_STATUS status =
        AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(package), SECPKG_CRED_OUTBOUND,
                                  nullptr, details, nullptr, nullptr, &credentials_, &expiry);
    credentials_acquired_ = SUCCEEDED(status);
    return status;
  }

  // One leg. The first makes the context, and has no input.
  SECURITY_STATUS Initialize(const std::string& target, ULONG requirements, ULONG representation,
                             SecBufferDesc* input, SecBufferDesc* output) {
    const bool first = !context_created_;
    ULONG granted = 0;
    TimeStamp expiry;
    const SECURITY_STATUS status = InitializeSecurityContextW(
        &credentials_, first ? nullptr : &context_, Wide(target).data(), requirements, 0,
        representation, first ? nullptr : input, 0, &context_, output, &granted, &expiry);
    if (SUCCEEDED(status)) context_created_ = true;
    return status;
  }

 private:
  CredHandle credentials_ = {};
  CtxtHandle context_ = {};
  bool credentials_acquired_ = false;
  bool context_created_ = false;
};

template <size_t kCount>
SecBufferDesc Describe(SecBuffer (&buffers)[kCount]) {
  return {SECBUFFER_VERSION, kCount, buffers};
}

}  // namespace base::win32
