// The list of what a transfer offers. It is a plain value.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "http/http_types.h"

namespace p2p {

using base::SIZE_UNKNOWN;

class FileShareManifest {
 public:
  enum Type : uint32_t { T_FILE = 0, T_IMAGE = 1, T_FOLDER = 2 };

  struct Item {
    bool is_file() const { return type == T_FILE || type == T_IMAGE; }
    bool is_folder() const { return type == T_FOLDER; }
    // What the item adds to a sum of sizes.
    uint32_t counted_size() const { return size == SIZE_UNKNOWN ? 1 : size; }
    bool operator==(const Item&) const = default;

    Type type = T_FILE;
    std::string name;
    uint32_t size = SIZE_UNKNOWN;  // Of a folder: the sum of its files.
    uint32_t width = 0;            // Of an image.
    uint32_t height = 0;
  };

  void AddFile(std::string name, uint32_t size) {
    items_.push_back({T_FILE, std::move(name), size});
  }
  void AddImage(std::string name, uint32_t size, uint32_t width, uint32_t height) {
    items_.push_back({T_IMAGE, std::move(name), size, width, height});
  }
  void AddFolder(std::string name, uint32_t size) {
    items_.push_back({T_FOLDER, std::move(name), size});
  }

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Item& item(size_t index) const { return items_[index]; }
  Item& item(size_t index) { return items_[index]; }
  const std::vector<Item>& items() const { return items_; }

  bool operator==(const FileShareManifest&) const = default;

 private:
  std::vector<Item> items_;
};

}  // namespace p2p
