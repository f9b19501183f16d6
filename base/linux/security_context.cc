// Negotiate and NTLM through GSSAPI. NTLM needs the gss-ntlmssp mechanism at run time.

#include "base/net/security_context.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>

namespace base {
namespace {

constexpr std::string_view kSpnegoOid = "\x2b\x06\x01\x05\x05\x02";
constexpr std::string_view kNtlmOid = "\x2b\x06\x01\x04\x01\x82\x37\x02\x02\x0a";
// Passed to each gss_init_sec_context call as the request for replay detection, sequencing and
// confidentiality.
constexpr OM_uint32 kRequirements = GSS_C_REPLAY_FLAG | GSS_C_SEQUENCE_FLAG | GSS_C_CONF_FLAG;

// GSSAPI declares its inputs writable, but only reads them.
gss_buffer_desc Borrow(std::string_view bytes) {
  return {bytes.size(), const_cast<char*>(bytes.data())};
}

bool ImportName(std::string_view text, gss_OID type, gss_name_t* name) {
  OM_uint32 minor = 0;
  gss_buffer_desc buffer = Borrow(text);
  return !GSS_ERROR(gss_import_name(&minor, &buffer, type, name));
}

// GSSAPI knows "HTTP/host:port" as "HTTP@host".
std::string ToHostBasedService(const std::string& target) {
  // "HTTP/proxy:8080" loses its port and becomes "HTTP@proxy". Without a colon rfind gives npos,
  // and substr keeps the whole text.
  std::string service = target.substr(0, target.rfind(':'));
  if (const size_t slash = service.find('/'); slash != std::string::npos) service[slash] = '@';
  return service;
}

class GssContext : public SecurityContext {
 public:
  // mechanism_ points at the bytes of oid and copies nothing, so they must outlive the context.
  // Create passes constants over string literals, which do.
  explicit GssContext(std::string_view oid)
      : mechanism_{static_cast<OM_uint32>(oid.size()), const_cast<char*>(oid.data())} {}

  ~GssContext() override {
    OM_uint32 minor = 0;
    // Handles that were never filled still have their empty values, as after a failed SetTarget;
    // the calls then have nothing to free.
    gss_delete_sec_context(&minor, &context_, GSS_C_NO_BUFFER);
    gss_release_cred(&minor, &credentials_);
    gss_release_name(&minor, &user_);
    gss_release_name(&minor, &target_);
  }

  bool SetTarget(const std::string& target) {
    return ImportName(ToHostBasedService(target), GSS_C_NT_HOSTBASED_SERVICE, &target_);
  }

  bool SetIdentity(const SecurityIdentity& identity) {
    // Domain "CORP" and user "ann" give "CORP\ann"; without a domain the name is just "ann".
    std::string name(identity.domain);
    if (!name.empty()) name += '\\';
    name += identity.user;
    if (!ImportName(name, GSS_C_NT_USER_NAME, &user_)) return false;

    OM_uint32 minor = 0;
    gss_buffer_desc password = Borrow(identity.password);
    // The credentials are limited to the mechanism that Step negotiates with, and to the
    // initiating side.
    gss_OID_set_desc mechanisms = {1, &mechanism_};
    return !GSS_ERROR(gss_acquire_cred_with_password(&minor, user_, &password, GSS_C_INDEFINITE,
                                                     &mechanisms, GSS_C_INITIATE, &credentials_,
                                                     nullptr, nullptr));
  }

  // Runs one round of the exchange: takes the peer's last token, empty in the first round, and
  // yields the next one to send. The first call creates context_ and later calls continue it, so
  // the rounds must run in order on the same object.
  bool Step(std::string_view peer_token, std::string* token) override {
    OM_uint32 minor = 0;
    gss_buffer_desc input = Borrow(peer_token);
    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    // Without SetIdentity, credentials_ is still GSS_C_NO_CREDENTIAL, which makes GSSAPI use the
    // default credentials of the current user.
    const OM_uint32 status = gss_init_sec_context(
        &minor, credentials_, &context_, target_, &mechanism_, kRequirements, GSS_C_INDEFINITE,
        GSS_C_NO_CHANNEL_BINDINGS, &input, nullptr, &output, nullptr, nullptr);
    *token = std::string_view(static_cast<const char*>(output.value), output.length);
    // The output belongs to GSSAPI and is freed here, so the copy into token has to come first.
    gss_release_buffer(&minor, &output);
    // True means "finished" as well as "another round needed": GSS_S_CONTINUE_NEEDED is not an
    // error to GSS_ERROR.
    return !GSS_ERROR(status);
  }

 private:
  // Handed to GSSAPI by address, both for the credentials and in each step.
  gss_OID_desc mechanism_;
  gss_name_t target_ = GSS_C_NO_NAME;
  gss_name_t user_ = GSS_C_NO_NAME;
  gss_cred_id_t credentials_ = GSS_C_NO_CREDENTIAL;
  gss_ctx_id_t context_ = GSS_C_NO_CONTEXT;
};

}  // namespace

std::unique_ptr<SecurityContext> SecurityContext::Create(SecurityPackage package,
                                                         const std::string& target,
                                                         const SecurityIdentity* identity) {
  auto context =
      std::make_unique<GssContext>(package == SecurityPackage::kNtlm ? kNtlmOid : kSpnegoOid);
  // The target is needed in every case, an identity only when the caller names one. On failure the
  // destructor frees what was already imported.
  if (!context->SetTarget(target)) return nullptr;
  if (identity && !context->SetIdentity(*identity)) return nullptr;
  return context;
}

}  // namespace base
