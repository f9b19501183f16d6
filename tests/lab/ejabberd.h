// Debian's ejabberd in the place of Prosody, with the same domain, accounts and room service. Only
// "./run ejabberd" installs it.

#pragma once

#include <filesystem>

#include "tests/lab/prosody.h"

namespace lab {

class Ejabberd : public Server {
 public:
  // The Lua settings among the options mean nothing to it.
  explicit Ejabberd(const ProsodyOptions& options = {});

 private:
  bool Answers() const override;

  const std::filesystem::path folder_;
};

}  // namespace lab
