// The two handles of one exchange with a security provider, released together.

#pragma once

#include "base/win32/system.h"

#define SECURITY_WIN32
#include <security.h>

namespace base::win32 {

struct SspiHandles {
  SspiHandles() {
    SecInvalidateHandle(&credentials);
    SecInvalidateHandle(&context);
  }
  SspiHandles(const SspiHandles&) = delete;
  SspiHandles& operator=(const SspiHandles&) = delete;
  ~SspiHandles() {
    if (SecIsValidHandle(&context)) DeleteSecurityContext(&context);
    if (SecIsValidHandle(&credentials)) FreeCredentialsHandle(&credentials);
  }

  // `details` is the package's own record, or null.
  SECURITY_STATUS Acquire(const wchar_t* package, void* details) {
    TimeStamp expiry;
    return AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(package), SECPKG_CRED_OUTBOUND,
                                     nullptr, details, nullptr, nullptr, &credentials, &expiry);
  }

  // One leg. The first makes the context, and has no input.
  SECURITY_STATUS Initialize(const std::string& target, ULONG requirements, ULONG representation,
                             SecBufferDesc* input, SecBufferDesc* output) {
    const bool first = !SecIsValidHandle(&context);
    ULONG granted = 0;
    TimeStamp expiry;
    const SECURITY_STATUS status = InitializeSecurityContextW(
        &credentials, first ? nullptr : &context, Wide(target).data(), requirements, 0,
        representation, first ? nullptr : input, 0, &context, output, &granted, &expiry);
    if (first && FAILED(status)) SecInvalidateHandle(&context);
    return status;
  }

  CredHandle credentials;
  CtxtHandle context;
};

template <size_t kCount>
SecBufferDesc Describe(SecBuffer (&buffers)[kCount]) {
  return {SECBUFFER_VERSION, kCount, buffers};
}

}  // namespace base::win32
