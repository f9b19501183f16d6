/*
 * Makes P-256 keys and X.509 certificates for the lab and stores them as PEM files. MakeUnsigned
 * fills in a certificate, Extend adds to it, and Sign comes last, because the signature covers
 * what was set before. CreateAuthority has to run before IssueCertificate, which loads the
 * authority from its files unless the flaw asks for an unknown one.
 */
#include "tests/lab/certificates.h"

#include <openssl/ecdsa.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>
#include <random>

namespace lab {
namespace {

// The free function is part of the type: integral_constant converts to the function pointer when
// the deleter is called, so the pointer carries no extra state. Null is not freed.
template <typename T, auto kFree>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(kFree), kFree>>;

constexpr long kDaySeconds = 24 * 60 * 60;
// The length of each of the two numbers of a P-256 signature.
constexpr int kSignatureNumberBytes = 32;

struct Identity {
  Owned<EVP_PKEY, EVP_PKEY_free> key;
  Owned<X509, X509_free> certificate;
};

Certificate AuthorityFiles() { return {Root() / "authority.pem", Root() / "authority.key"}; }

Owned<BIO, BIO_free_all> Open(const std::filesystem::path& path, const char* mode) {
  Owned<BIO, BIO_free_all> file(BIO_new_file(path.c_str(), mode));
  CheckSystem(file != nullptr, "open " + path.string());
  return file;
}

Identity Load(const Certificate& files) {
  Identity identity;
  identity.key.reset(
      PEM_read_bio_PrivateKey(Open(files.key_file, "r").get(), nullptr, nullptr, nullptr));
  identity.certificate.reset(
      PEM_read_bio_X509(Open(files.file, "r").get(), nullptr, nullptr, nullptr));
  return identity;
}

// No cipher is given, so the key is written unencrypted. Each BIO lives to the end of its
// statement, which closes the file.
void Save(const Identity& identity, const Certificate& files) {
  PEM_write_bio_PrivateKey(Open(files.key_file, "w").get(), identity.key.get(), nullptr, nullptr, 0,
                           nullptr, nullptr);
  PEM_write_bio_X509(Open(files.file, "w").get(), identity.certificate.get());
}

// An elliptic-curve key takes microseconds to make.
Identity MakeUnsigned(const std::string& name, int days_left) {
  Identity identity;
  identity.key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  identity.certificate.reset(X509_new());
  X509* certificate = identity.certificate.get();
  X509_set_version(certificate, X509_VERSION_3);
  // The sum is 64 bits wide, so the serial number lies between 1 and 2^32 and is never zero.
  ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate), std::random_device()() + 1ULL);
  // Starting two days back keeps the dates in order even when days_left is -1: valid from two days
  // ago until yesterday.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -2 * kDaySeconds);
  X509_gmtime_adj(X509_getm_notAfter(certificate), days_left * kDaySeconds);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
  X509_set_pubkey(certificate, identity.key.get());
  return identity;
}

void Extend(const Identity& identity, int kind, const std::string& value) {
  const Owned<X509_EXTENSION, X509_EXTENSION_free> extension(
      X509V3_EXT_conf_nid(nullptr, nullptr, kind, value.c_str()));
  if (!extension) throw Error("not a certificate extension: " + value);
  // X509_add_ext stores a copy, so the extension made here is still freed. The -1 appends it.
  X509_add_ext(identity.certificate.get(), extension.get(), -1);
}

// Whether both numbers of the certificate's ECDSA signature take all their bytes.
bool HasFullSignature(X509* certificate) {
  const ASN1_BIT_STRING* signature = nullptr;
  X509_get0_signature(&signature, nullptr, certificate);
  // d2i_ECDSA_SIG advances the pointer it is given, so it gets a copy.
  const unsigned char* next = signature->data;
  const Owned<ECDSA_SIG, ECDSA_SIG_free> numbers(d2i_ECDSA_SIG(nullptr, &next, signature->length));
  if (!numbers) throw Error("not an ECDSA signature");
  const BIGNUM *r = nullptr, *s = nullptr;
  ECDSA_SIG_get0(numbers.get(), &r, &s);
  // BN_num_bytes leaves out leading zero bytes: a number below 2^248 takes 31 or fewer. Each falls
  // short about once in 256 times, hence once in 128 for the pair.
  return BN_num_bytes(r) == kSignatureNumberBytes && BN_num_bytes(s) == kSignatureNumberBytes;
}

void Sign(const Identity& subject, const Identity& issuer) {
  // The issuer's name is part of what is signed, so it has to be set first.
  X509_set_issuer_name(subject.certificate.get(), X509_get_subject_name(issuer.certificate.get()));
  // Wine's certificate chain engine rejects a signature whose r or s is shorter than its full
  // length, which about one signature in 128 is. Each signing draws anew, so sign until it is
  // not.
  do {
    if (!X509_sign(subject.certificate.get(), issuer.key.get(), EVP_sha256())) {
      throw Error("could not sign a certificate");
    }
  } while (!HasFullSignature(subject.certificate.get()));
}

Identity MakeAuthority(const std::string& name) {
  Identity authority = MakeUnsigned(name, 1);
  Extend(authority, NID_basic_constraints, "critical,CA:TRUE");
  Extend(authority, NID_key_usage, "critical,keyCertSign");
  Sign(authority, authority);
  return authority;
}

}  // namespace

Certificate IssueCertificate(Flaw flaw, const std::string& name) {
  const std::string subject = flaw == Flaw::kWrongName ? "impostor.example" : name;
  const bool is_address = subject.find_first_not_of("0123456789.") == std::string::npos;
  const Identity server = MakeUnsigned(subject, flaw == Flaw::kExpired ? -1 : 1);
  Extend(server, NID_subject_alt_name, (is_address ? "IP:" : "DNS:") + subject);
  Extend(server, NID_ext_key_usage, "serverAuth");
  // The unknown authority lives only for this call and is not saved, so no client can be told to
  // trust it.
  Sign(server, flaw == Flaw::kUnknownAuthority ? MakeAuthority("Unknown authority")
                                               : Load(AuthorityFiles()));

  const std::filesystem::path folder = NewFolder("certificate");
  Certificate files = {folder / "certificate.pem", folder / "key.pem"};
  Save(server, files);
  return files;
}

std::filesystem::path AuthorityFile() { return AuthorityFiles().file; }

void CreateAuthority() { Save(MakeAuthority("Lab authority"), AuthorityFiles()); }

}  // namespace lab
