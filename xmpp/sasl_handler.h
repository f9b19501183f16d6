// How the log-in authenticates. The engine owns a handler, which picks one of the server's
// mechanisms and makes the object that speaks it. All on the XMPP thread.

#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "xmpp/xml_element.h"

namespace xmpp {

// A null element fails the log-in.
class SaslMechanism {
 public:
  virtual ~SaslMechanism() = default;

  virtual std::string GetMechanismName() const = 0;
  // An empty "auth".
  virtual std::unique_ptr<XmlElement> StartSaslAuth();
  // "abort".
  virtual std::unique_ptr<XmlElement> HandleSaslChallenge(const XmlElement& challenge);
  virtual void HandleSaslSuccess(const XmlElement& /*success*/) {}
  virtual void HandleSaslFailure(const XmlElement& /*failure*/) {}

 protected:
  // An "auth" that names this mechanism and carries `credentials`.
  std::unique_ptr<XmlElement> MakeAuth(std::string_view credentials) const;
};

class SaslHandler {
 public:
  virtual ~SaslHandler() = default;

  // Empty when none will do.
  virtual std::string ChooseBestSaslMechanism(std::span<const std::string> offered,
                                              bool encrypted) = 0;
  // Null when it is not one of this handler's.
  virtual std::unique_ptr<SaslMechanism> CreateSaslMechanism(std::string_view name) = 0;
};

}  // namespace xmpp
