// Debian's nginx on the public segment. It serves a folder, with ETag and Last-Modified:
//
//   /NAME           the file, to be validated before each use
//   /fresh/NAME     the same file, fresh for an hour
//   /chunked/NAME   the same file in chunks
//   /moved          a redirect to /page, after which the connection is closed

#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/lab/certificates.h"
#include "tests/lab/servers.h"

namespace lab {

class WebServer : public Server {
 public:
  // With a certificate it speaks TLS.
  explicit WebServer(uint16_t port = NewPort(), const std::optional<Certificate>& certificate = {});

  const std::filesystem::path& root() const { return root_; }
  // Waits for the record of the next request: its line, the status, and how many requests its
  // connection has carried, as in "GET /page HTTP/1.1 200 #2".
  std::string NextRequest() { return process().ReadLine().value_or(""); }

 private:
  const std::filesystem::path root_ = NewFolder("site");
};

}  // namespace lab
