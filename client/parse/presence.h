// Reads a contact's presence: the status, a subscription, and the basic profile.

#pragma once

#include <optional>

#include "vorkatel/presence_data.h"
#include "vorkatel/ref_ptr.h"
#include "xmpp/status.h"
#include "xmpp/xml_element.h"

namespace client {

// Null unless the presence is of a subscription type.
RefPtr<CSubcribeOperator> ParseSubscription(const xmpp::XmlElement& presence);

// For any other presence. Nothing for an error.
std::optional<xmpp::Status> ParseStatus(const xmpp::XmlElement& presence);

// Null when the presence carries no field of the profile.
RefPtr<CBasicdataOperator> ParseBasicData(const xmpp::XmlElement& presence);

}  // namespace client
