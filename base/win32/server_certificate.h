// Our own check of a TLS server's certificate. Schannel is asked to make one as well, but Wine's
// completes the handshake whatever the certificate says.

#pragma once

#include <string>

#include "base/win32/sspi.h"

namespace base::win32 {

// SEC_E_OK when the certificate of an established context chains to a trusted root and is issued
// for `host_name`; else the status with which Schannel would have refused it.
SECURITY_STATUS VerifyServerCertificate(CtxtHandle* context, const std::string& host_name);

}  // namespace base::win32
