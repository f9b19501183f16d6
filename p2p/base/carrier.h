// A carrier is the provider of an endpoint's network. Peers tell each other theirs by name.

#pragma once

namespace p2p {

// The carrier of an endpoint that knows none.
inline constexpr char kOtherCarrier[] = "other";

}  // namespace p2p
