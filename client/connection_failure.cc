#include "client/connection_failure.h"

#include <utility>

#include "base/net/socket_error.h"
#include "vorkatel/events.h"
#include "xmpp/constants.h"

namespace client {
namespace {

using base::SocketError;
using EngineError = xmpp::XmppEngine::Error;

constexpr std::pair<EngineError, int> kEngineFailures[] = {
    {EngineError::kXml, JFailure::kMalformedXml},
    {EngineError::kStream, JFailure::kStreamError},
    {EngineError::kVersion, JFailure::kVersion},
    {EngineError::kUnauthorized, JFailure::kUnauthorized},
    {EngineError::kTls, JFailure::kTls},
    {EngineError::kAuth, JFailure::kAuthentication},
    {EngineError::kBind, JFailure::kBind},
    {EngineError::kDocumentClosed, JFailure::kStreamClosed},
    {EngineError::kSocket, JFailure::kSocket},
    {EngineError::kBindRefused, JFailure::kBindRefused},
};

constexpr std::pair<int, int> kSocketFailures[] = {
    {SocketError::kTimedOut, JConnectionError::kTimedOut},
    {SocketError::kHostUnreachable, JConnectionError::kHostUnreachable},
    {SocketError::kAddressNotAvailable, JConnectionError::kNetworkUnreachable},
    {SocketError::kNetworkUnreachable, JConnectionError::kNetworkUnreachable},
    {SocketError::kAborted, JConnectionError::kAborted},
    {SocketError::kRefused, JConnectionError::kRefused},
    {SocketError::kReset, JConnectionError::kReset},
};

}  // namespace

ConnectionFailure FailureOfEngine(EngineError error, const xmpp::XmlElement* stream_error) {
  if (error == EngineError::kStream && stream_error &&
      stream_error->FirstElementName() == xmpp::QN_XSTREAM_CONFLICT) {
    return {JFailure::kResourceConflict};
  }
  for (const auto& [known, failure] : kEngineFailures) {
    if (error == known) return {failure};
  }
  return {JFailure::kConnection, JConnectionError::kOther};
}

ConnectionFailure FailureOfSocket(int error) {
  for (const auto& [known, code] : kSocketFailures) {
    if (error == known) return {JFailure::kConnection, code};
  }
  return {JFailure::kConnection, JConnectionError::kOther};
}

}  // namespace client
