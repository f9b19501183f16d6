#include "base/win32/server_certificate.h"

#include <schannel.h>
#include <wincrypt.h>

#include <utility>

namespace base::win32 {
namespace {

// The first that applies is the one to report.
constexpr std::pair<DWORD, SECURITY_STATUS> kChainFaults[] = {
    {CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN, SEC_E_UNTRUSTED_ROOT},
    {CERT_TRUST_IS_NOT_TIME_VALID, SEC_E_CERT_EXPIRED},
    {CERT_TRUST_IS_NOT_VALID_FOR_USAGE, SEC_E_CERT_WRONG_USAGE},
    {~DWORD{CERT_TRUST_NO_ERROR}, SEC_E_CERT_UNKNOWN},
};

// The policy call alone is not enough: Wine's lets an unknown authority pass.
SECURITY_STATUS CheckTrust(const CERT_CHAIN_CONTEXT& chain) {
  for (const auto& [faults, status] : kChainFaults) {
    if (chain.TrustStatus.dwErrorStatus & faults) return status;
  }
  return SEC_E_OK;
}

SECURITY_STATUS CheckPolicy(const CERT_CHAIN_CONTEXT& chain, std::wstring host_name) {
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA server = {};
  server.cbSize = sizeof server;
  server.dwAuthType = AUTHTYPE_SERVER;
  server.pwszServerName = host_name.data();
  CERT_CHAIN_POLICY_PARA policy = {.cbSize = sizeof policy, .pvExtraPolicyPara = &server};
  CERT_CHAIN_POLICY_STATUS verdict = {.cbSize = sizeof verdict};
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, &chain, &policy, &verdict)) {
    return SEC_E_CERT_UNKNOWN;
  }
  if (verdict.dwError == static_cast<DWORD>(CERT_E_CN_NO_MATCH)) return SEC_E_WRONG_PRINCIPAL;
  return verdict.dwError == 0 ? SEC_E_OK : SEC_E_CERT_UNKNOWN;
}

SECURITY_STATUS CheckChain(const CERT_CONTEXT& certificate, const std::string& host_name) {
  char server_usage[] = szOID_PKIX_KP_SERVER_AUTH;
  char* usages[] = {server_usage};
  CERT_CHAIN_PARA request = {.cbSize = sizeof request,
                             .RequestedUsage = {USAGE_MATCH_TYPE_AND, {1, usages}}};
  const CERT_CHAIN_CONTEXT* chain = nullptr;
  // The certificate's own store holds the intermediates that the server sent along.
  if (!CertGetCertificateChain(nullptr, &certificate, nullptr, certificate.hCertStore, &request, 0,
                               nullptr, &chain)) {
    return SEC_E_CERT_UNKNOWN;
  }
  SECURITY_STATUS status = CheckTrust(*chain);
  if (status == SEC_E_OK) status = CheckPolicy(*chain, Wide(host_name));
  CertFreeCertificateChain(chain);
  return status;
}

}  // namespace

SECURITY_STATUS VerifyServerCertificate(CtxtHandle* context, const std::string& host_name) {
  // The system would skip the check for an empty name, and cut one at a NUL.
  if (host_name.empty() || host_name.find('\0') != std::string::npos) return SEC_E_WRONG_PRINCIPAL;
  const CERT_CONTEXT* certificate = nullptr;
  if (QueryContextAttributesW(context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK ||
      !certificate) {
    return SEC_E_CERT_UNKNOWN;
  }
  const SECURITY_STATUS status = CheckChain(*certificate, host_name);
  CertFreeCertificateContext(certificate);
  return status;
}

}  // namespace base::win32
