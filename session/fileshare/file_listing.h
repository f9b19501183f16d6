// The text in which a receiver tells the sender which files of a folder it holds already, and how
// much of each: "2|a.txt,10,5|b/c.txt,0,7|" is a count, then path, size and time of each file.

#pragma once

#include <string>
#include <string_view>

#include "http/resume_listing.h"

namespace p2p {

std::string EncodeFileListing(const base::ResumeListing& listing);
// Stops at the first entry that it cannot take, and keeps those before it.
base::ResumeListing DecodeFileListing(std::string_view text);

// The files in and below `root`, as far as they fit into one header. The two sides must agree on
// every entry, so a file that DecodeFileListing could not take is left out, and is fetched whole.
base::ResumeListing ListLocalFiles(const std::string& root);

// Writes a peer's paths the way an archive does.
base::ResumeListing NormalizeListing(const base::ResumeListing& listing);

}  // namespace p2p
