// Reads a peer's offer. What was read must survive being written, and no name may lead anywhere.

#include <cstdlib>

#include "base/io/filesystem.h"
#include "base/text/escape.h"
#include "session/fileshare/description.h"
#include "session/fileshare/item_name.h"
#include "tests/support/stream_splitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // "$NS" spares the fuzzer from having to find the namespace by chance.
  const auto element = xmpp::XmlElement::ForStr(test::ReplaceAll(text, "$NS", p2p::NS_FILE_SHARE));
  if (!element) return 0;
  const p2p::FileShareDescription offer = p2p::ReadShareDescription(*element);
  // Compares what was read with what is read back, not the two texts, which may differ in form.
  const p2p::FileShareDescription again =
      p2p::ReadShareDescription(p2p::WriteShareDescription(offer));
  if (again.manifest != offer.manifest || again.source_path != offer.source_path) std::abort();

  for (size_t index = 0; index < offer.manifest.size(); ++index) {
    const std::string& name = offer.manifest.item(index).name;
    // The URL has to start with source_path; what is left after it is the encoded name alone.
    const std::string encoded = offer.GetItemUrl(index, false).substr(offer.source_path.size());
    // A name such as "a/b" must have its slash escaped, or it would add a path segment to the URL.
    if (encoded.find_first_of("/\\? \r\n") != std::string::npos) std::abort();
    if (base::TransformStringSized(encoded, base::UrlDecodeBuffer) != name) std::abort();
    // Unsafe names are excused only from the local-name check below; the URL checks above hold for
    // every name.
    if (!p2p::IsSafeItemName(name)) continue;
    if (!base::Filesystem::IsAllowedName(p2p::MakeLocalName(name))) std::abort();
  }
  return 0;
}
