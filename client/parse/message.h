// Reads what people write to each other: messages, notices, surveys and chat states.

#pragma once

#include <optional>
#include <vector>

#include "vorkatel/message_data.h"
#include "vorkatel/ref_ptr.h"
#include "xmpp/xml_element.h"

namespace client {

using MessageType = TProtocolBase::eMessageType;

// Nothing for a type that is not reported.
std::optional<MessageType> MessageTypeOf(const xmpp::XmlElement& message);

// The body and all that goes with it. Null without a body.
RefPtr<CMessageOperator> ParseMessage(const xmpp::XmlElement& message, MessageType type);

// A message's subject as a notice, and its survey. They name neither sender nor recipient.
std::vector<RefPtr<CMessageOperator>> ParseNotices(const xmpp::XmlElement& message);

// Null unless the message says so.
RefPtr<CChatStateOperator> ParsePaused(const xmpp::XmlElement& message);
RefPtr<CChatStateOperator> ParseAttention(const xmpp::XmlElement& message);

}  // namespace client
