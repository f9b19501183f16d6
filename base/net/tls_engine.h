// The platform's TLS client for one connection, as a plain transformer of bytes.
//
// A TlsAdapter owns it, does all buffering and input and output, and calls it on its own thread.
// Every operation returns 0 or the provider's status. It removes what it has consumed from the
// front of `input`, where an incomplete record may stay, and appends to `output` what must go to
// the server.

#pragma once

#include <string>
#include <string_view>

namespace base {

class TlsEngine {
 public:
  virtual ~TlsEngine() = default;

  // Acquires credentials and makes the first message. With `verify`, the handshake fails unless the
  // server's certificate chains to a trusted root and is issued for `host_name`.
  virtual int Start(const std::string& host_name, bool verify, std::string* output) = 0;

  // Carries the handshake as far as the input allows. Records behind its end are left to Decrypt.
  virtual int Handshake(std::string* input, std::string* output, bool* done) = 0;

  // Takes all of `plain`, in as many records as it needs.
  virtual int Encrypt(std::string_view plain, std::string* output) = 0;

  // Appends the content of every complete record to `plain`. A closing alert is not a failure.
  virtual int Decrypt(std::string* input, std::string* plain, std::string* output) = 0;

  // Tells an established context that it is over. Nothing is sent.
  virtual void Shutdown() = 0;
};

}  // namespace base
