// Converts between the host's view of presence and the library's.

#pragma once

#include <string_view>

#include "vorkatel/presence_data.h"
#include "vorkatel/ref_ptr.h"
#include "xmpp/status.h"

namespace client {

// A code is a JShow. What is unknown gives "none" either way.
xmpp::Status::Show ShowFromCode(int code);
int ShowToCode(xmpp::Status::Show show);

// The text of a "show" element. Empty for a value that the standard has no word for.
std::string_view ShowText(xmpp::Status::Show show);
// The other way round: "none" for any text but the standard's four words.
xmpp::Status::Show ShowFromText(std::string_view text);

RefPtr<CStatusOperator> StatusToOperator(const xmpp::Status& status);

}  // namespace client
