// Reads a receiver's listing of a folder. What was read must survive being written.

#include <cstdlib>

#include "session/fileshare/file_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const base::ResumeListing listing =
      p2p::DecodeFileListing({reinterpret_cast<const char*>(data), size});
  if (p2p::DecodeFileListing(p2p::EncodeFileListing(listing)) != listing) std::abort();
  for (const auto& entry : p2p::NormalizeListing(listing)) {
    if (entry.first.find('\\') != std::string::npos) std::abort();
  }
  return 0;
}
