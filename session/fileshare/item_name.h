// An item's name comes from the peer and ends up in a local path. These functions stand in between.

#pragma once

#include <string>
#include <string_view>

namespace p2p {

// Whether the name stays inside the folder that it is joined to.
bool IsSafeItemName(std::string_view name);

// The name itself where this platform allows it, else the nearest one that it does.
std::string MakeLocalName(std::string_view name);

// The beginning of a name for something that is still arriving, with room for a random ending.
std::string MakeStagingPrefix(std::string_view name);

}  // namespace p2p
