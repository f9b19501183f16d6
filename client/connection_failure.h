// What the host is told when a connection cannot be made, or ends.

#pragma once

#include "xmpp/xml_element.h"
#include "xmpp/xmpp_engine.h"

namespace client {

struct ConnectionFailure {
  int failure;   // A JFailure.
  int code = 0;  // A JConnectionError.
};

// `stream_error` may be null.
ConnectionFailure FailureOfEngine(xmpp::XmppEngine::Error error,
                                  const xmpp::XmlElement* stream_error);
ConnectionFailure FailureOfSocket(int error);

}  // namespace client
