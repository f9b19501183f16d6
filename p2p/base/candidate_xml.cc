#include "p2p/base/candidate_xml.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>

#include "base/text/number.h"
#include "xmpp/constants.h"

namespace p2p {
namespace {

using xmpp::QN_NAME;
using xmpp::QN_TYPE;

constexpr xmpp::QName kAddress{"", "address"};
constexpr xmpp::QName kPort{"", "port"};
constexpr xmpp::QName kPreference{"", "preference"};
constexpr xmpp::QName kUsername{"", "username"};
constexpr xmpp::QName kProtocol{"", "protocol"};
constexpr xmpp::QName kGeneration{"", "generation"};
constexpr xmpp::QName kPassword{"", "password"};
constexpr xmpp::QName kNetwork{"", "network"};

constexpr const xmpp::QName* kRequiredAttributes[] = {
    &QN_NAME, &kAddress, &kPort, &kPreference, &kUsername, &kProtocol, &kGeneration};

// Ignores the locale, which is the host's to choose.
float ParsePreference(std::string_view text) {
  float preference = std::numeric_limits<float>::quiet_NaN();
  std::from_chars(text.data(), text.data() + text.size(), preference);
  return preference;
}

}  // namespace

std::unique_ptr<xmpp::XmlElement> WriteCandidate(const Candidate& candidate) {
  auto element = std::make_unique<xmpp::XmlElement>(QN_P2P_CANDIDATE);
  element->SetAttr(QN_NAME, candidate.name)
      .SetAttr(kAddress, candidate.address.IPAsString())
      .SetAttr(kPort, candidate.address.PortAsString())
      .SetAttr(kPreference, FormatPreference(candidate.preference))
      .SetAttr(kUsername, candidate.username)
      .SetAttr(kProtocol, candidate.protocol)
      .SetAttr(kGeneration, std::to_string(candidate.generation));
  if (!candidate.password.empty()) element->SetAttr(kPassword, candidate.password);
  if (!candidate.type.empty()) element->SetAttr(QN_TYPE, candidate.type);
  if (!candidate.network_name.empty()) element->SetAttr(kNetwork, candidate.network_name);
  return element;
}

bool HasRequiredAttributes(const xmpp::XmlElement& element) {
  return std::all_of(std::begin(kRequiredAttributes), std::end(kRequiredAttributes),
                     [&](const xmpp::QName* name) { return element.HasAttr(*name); });
}

base::SocketAddress ReadCandidateAddress(const xmpp::XmlElement& element) {
  const uint16_t port = base::ParseNumber<uint16_t>(element.Attr(kPort)).value_or(0);
  return {element.Attr(kAddress), port};
}

Candidate ReadCandidate(const xmpp::XmlElement& element, const base::SocketAddress& address) {
  return {.name = element.Attr(QN_NAME),
          .protocol = element.Attr(kProtocol),
          .address = address,
          .preference = ParsePreference(element.Attr(kPreference)),
          .username = element.Attr(kUsername),
          .password = element.Attr(kPassword),
          .type = element.Attr(QN_TYPE),
          .network_name = element.Attr(kNetwork),
          .generation = base::ParseLeadingNumber<uint32_t>(element.Attr(kGeneration))};
}

}  // namespace p2p
