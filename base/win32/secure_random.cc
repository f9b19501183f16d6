#include "base/text/secure_random.h"

#include "base/win32/system.h"

// It needs the definitions above.
#include <wincrypt.h>

namespace base {

bool FillSecureRandom(void* buffer, size_t size) {
  // Acquiring it takes far longer than drawing from it, so it is kept for the life of the process.
  static const HCRYPTPROV provider = [] {
    HCRYPTPROV acquired = 0;
    constexpr DWORD kFlags = CRYPT_VERIFYCONTEXT | CRYPT_SILENT;
    return CryptAcquireContextW(&acquired, nullptr, nullptr, PROV_RSA_FULL, kFlags) ? acquired : 0;
  }();
  return provider != 0 && CryptGenRandom(provider, size, static_cast<BYTE*>(buffer));
}

}  // namespace base
