// The attributes that the host has set for the whole process. Any thread may use them.

#pragma once

#include <optional>
#include <string>

namespace client {

// A key that is present keeps its value.
void AddAttribute(const std::string& key, const std::string& value);
std::optional<std::string> FindAttribute(const std::string& key);

}  // namespace client
