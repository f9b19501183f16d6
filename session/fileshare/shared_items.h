// What a transfer is about and where it lies on this machine. The session owns the record; its
// serving side, its download and its local access all work on it.

#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/io/pathname.h"
#include "session/fileshare/description.h"

namespace p2p {

struct SharedItems {
  const FileShareManifest& manifest() const { return offer.manifest; }

  // Where the whole item is. Empty on the receiver until it has been saved.
  std::string LocalPath(size_t index) const {
    if (is_sender) return base::Pathname(local_folder, manifest().item(index).name).pathname();
    return index < saved_paths.size() ? saved_paths[index] : std::string();
  }

  FileShareDescription offer;
  bool is_sender = false;
  std::string local_folder;  // Where the items come from, or where they go.

  // The receiver's, each by item.
  FileShareManifest local_manifest;     // Has the names to save under.
  std::vector<std::string> item_paths;  // Where to write while the item arrives; may be empty.
  std::vector<std::string> saved_paths;
};

}  // namespace p2p
