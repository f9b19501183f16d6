// How far a transfer has come, and what went wrong. Hosts see these numbers. What moves a transfer
// from one state to the next is in fileshare.h.

#pragma once

#include "http/http_types.h"

namespace p2p {

enum FileShareState {
  FS_NONE = 0,
  FS_OFFER = 1,
  FS_TRANSFER = 2,
  FS_COMPLETE = 3,
  FS_LOCAL_CANCEL = 4,  // Declined or cancelled here, or the offer timed out.
  FS_REMOTE_CANCEL = 5,
  FS_FAILURE = 6,
};

enum FileShareError {
  FSE_NONE = 0,
  FSE_HTTP = 1,
  FSE_TIMEOUT = 2,   // No path to the peer.
  FSE_RESPONSE = 3,  // The peer answered a stanza with an error, or not at all.
  FSE_NETWORK = 4,   // Reserved.
  FSE_FILE = 5,
  FSE_DISK_FULL = 6,
};

constexpr bool IsFinal(FileShareState state) { return state >= FS_COMPLETE; }

constexpr FileShareError ErrorFromHttp(base::HttpError error) {
  switch (error) {
    case base::HTTP_ERR_NONE:
      return FSE_NONE;
    case base::HTTP_ERR_FILE_ACCESS:
      return FSE_FILE;
    case base::HTTP_ERR_DISK_FULL:
      return FSE_DISK_FULL;
    default:
      return FSE_HTTP;
  }
}

}  // namespace p2p
