#include "session/fileshare/item_name.h"

#include <algorithm>

#include "base/io/filesystem.h"
#include "base/text/escape.h"
#include "base/text/fixed_text.h"

namespace p2p {
namespace {

// Together they leave room, in 255 bytes, for a number or a staging name's ending.
constexpr size_t kMaxStemLength = 200;
constexpr size_t kMaxExtensionLength = 32;

std::string Shorten(const std::string& name) {
  const base::Pathname parts("", name);
  return std::string(base::CutText(parts.basename(), kMaxStemLength))
      .append(base::CutText(parts.extension(), kMaxExtensionLength));
}

}  // namespace

bool IsSafeItemName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         std::none_of(name.begin(), name.end(), base::Pathname::IsFolderDelimiter);
}

std::string MakeLocalName(std::string_view name) {
  std::string local(name);
  if (base::Filesystem::IsAllowedName(local)) return local;
  std::transform(local.begin(), local.end(), local.begin(), base::SafeFilenameChar);
  local = Shorten(local);
  if (local.ends_with('.') || local.ends_with(' ')) local.back() = '_';
  // What is left is the name of a device.
  return base::Filesystem::IsAllowedName(local) ? local : '_' + local;
}

std::string MakeStagingPrefix(std::string_view name) {
  return MakeLocalName(base::CutText(name, kMaxStemLength)) + '.';
}

}  // namespace p2p
