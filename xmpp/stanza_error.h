// The answer that refuses a stanza.

#pragma once

#include <string_view>

#include "xmpp/xml_element.h"

namespace xmpp {

enum class StanzaError {
  kBadRequest = 0,
  kConflict = 1,
  kFeatureNotImplemented = 2,
  kForbidden = 3,
  kGone = 4,
  kInternalServerError = 5,
  kItemNotFound = 6,
  kJidMalformed = 7,
  kNotAcceptable = 8,
  kNotAllowed = 9,
  kPaymentRequired = 10,
  kRecipientUnavailable = 11,
  kRedirect = 12,
  kRegistrationRequired = 13,
  kRemoteServerNotFound = 14,
  kRemoteServerTimeout = 15,
  kResourceConstraint = 16,
  kServiceUnavailable = 17,
  kSubscriptionRequired = 18,
  kUndefinedCondition = 19,
  kUnexpectedRequest = 20,
};

// A server ends the stream of whoever sends an oversized stanza, and escaping swells what it passes
// on. So that no stranger can log us out, an answer repeats only this much of its request's
// children, and as much of its attributes.
inline constexpr size_t kMaxEchoBytes = 32 * 1024;

// False when the attributes, as written with their prefixes, are too long for any answer to repeat.
bool CanBeAnswered(const XmlElement& request);
// False when the answer must leave the children out.
bool CanBeEchoed(const XmlElement& request);

// `offender` turned back to its sender, with the condition and, unless it is empty, `text`.
XmlElement MakeStanzaError(const XmlElement& offender, StanzaError code, std::string_view text);

}  // namespace xmpp
