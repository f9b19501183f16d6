// The lab's throw-away certificate authority. SSL_CERT_FILE names it, so every program in the lab
// trusts it and nothing else.

#pragma once

#include <filesystem>
#include <string>

#include "tests/lab/lab.h"

namespace lab {

enum class Flaw { kNone, kWrongName, kExpired, kUnknownAuthority };

// Two PEM files.
struct Certificate {
  std::filesystem::path file;
  std::filesystem::path key_file;
};

// `name` is a host name or a dotted address.
Certificate IssueCertificate(Flaw flaw = Flaw::kNone, const std::string& name = kServerName);

std::filesystem::path AuthorityFile();

// For Enter.
void CreateAuthority();

}  // namespace lab
