// Folder trees as values, and their way through a tar stream.

#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "http/resume_listing.h"
#include "http/tar_stream.h"

namespace test {

// From relative path to content. A folder's path ends with '/'; a link reads as "(link)".
using FolderTree = std::map<std::string, std::string>;

// `root` ends with a delimiter.
FolderTree ReadTree(const std::string& root);
void WriteTree(const std::string& root, const FolderTree& tree);

// What a receiver that holds `tree` tells the sender.
base::ResumeListing ListingOf(const FolderTree& tree);

// Reads until the stream ends or fails.
std::string ReadArchive(base::TarStream& producer, size_t piece_size = 65536);

// A header with the padded data behind it, and the two blocks that end an archive.
std::string TarEntry(std::string_view path, std::string_view data = {});
std::string TarEnd();

}  // namespace test
