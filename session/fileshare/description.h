// What the two sides of a transfer say to each other in stanzas: the description of an offer or an
// answer, as plain functions from values to XML and back, and the names of the later messages.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/deployment.h"
#include "session/fileshare/manifest.h"
#include "session/session_client.h"
#include "xmpp/xml_element.h"

namespace p2p {

inline constexpr char NS_FILE_SHARE[] = "http://" VORKATEL_PUBLIC_DOMAIN "/session/share";

inline constexpr xmpp::QName QN_SHARE_NOTE{NS_FILE_SHARE, "u"};
inline constexpr xmpp::QName QN_SHARE_CHANNEL{NS_FILE_SHARE, "channel"};
inline constexpr xmpp::QName QN_SHARE_COMPLETE{NS_FILE_SHARE, "complete"};
inline constexpr xmpp::QName QN_SHARE_CANCEL{NS_FILE_SHARE, "zem-cmd"};

struct FileShareDescription : SessionDescription {
  // The URL path of an item, or of its preview.
  std::string GetItemUrl(size_t index, bool preview) const;

  FileShareManifest manifest;
  bool supports_http = false;
  std::string source_path;  // The prefixes of those paths.
  std::string preview_path;
  std::string extra;  // The user's note.
};

xmpp::XmlElement WriteShareDescription(const FileShareDescription& description);
// Anything that is no description reads as an empty one.
FileShareDescription ReadShareDescription(const xmpp::XmlElement& element);

bool IsValidPreviewSize(uint32_t width, uint32_t height);

// A path prefix that nobody can guess.
std::string GenerateTemporaryPath();

}  // namespace p2p
