// TLS through OpenSSL, with its default trust store: SSL_CERT_FILE and SSL_CERT_DIR apply. The
// status of a failure is the code from OpenSSL's error queue, but for an expired certificate.

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>

#include "base/io/log.h"
#include "base/net/tls_adapter.h"

namespace base {
namespace {

constexpr size_t kRecordSize = SSL3_RT_MAX_PLAIN_LENGTH;

class OpenSslEngine : public TlsEngine {
 public:
  ~OpenSslEngine() override { SSL_free(ssl_); }

  int Start(const std::string& host_name, bool verify, std::string* output) override {
    // Our threads may still be using OpenSSL when the host exits, so it must not clean up then.
    // Only the first call into it can say so.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    ERR_clear_error();
    if (!Open(verify) || !NameServer(host_name, verify)) return TakeFailure();
    return Conclude(SSL_connect(ssl_), output);
  }

  int Handshake(std::string* input, std::string* output, bool* done) override {
    ERR_clear_error();
    if (!Feed(input)) return TakeFailure();
    const int result = SSL_connect(ssl_);
    *done = result == 1;
    if (SSL_get_error(ssl_, result) == SSL_ERROR_ZERO_RETURN) return TakeFailure();
    return Conclude(result, output);
  }

  int Encrypt(std::string_view plain, std::string* output) override {
    ERR_clear_error();
    // Record by record, so that OpenSSL's buffer never holds a second copy of a large send.
    for (size_t count = 0; !plain.empty(); plain.remove_prefix(count)) {
      if (!SSL_write_ex(ssl_, plain.data(), std::min(plain.size(), kRecordSize), &count)) {
        return TakeFailure();
      }
      Drain(output);
    }
    return 0;
  }

  int Decrypt(std::string* input, std::string* plain, std::string* output) override {
    ERR_clear_error();
    if (!Feed(input)) return TakeFailure();
    char record[kRecordSize];
    int count = 0;
    while ((count = SSL_read(ssl_, record, sizeof record)) > 0) plain->append(record, count);
    // Nothing behind a closing alert is ever read, so it must not pile up.
    if (SSL_get_shutdown(ssl_) & SSL_RECEIVED_SHUTDOWN) BIO_reset(SSL_get_rbio(ssl_));
    return Conclude(count, output);
  }

  void Shutdown() override { SSL_set_shutdown(ssl_, SSL_SENT_SHUTDOWN); }

 private:
  bool Open(bool verify) {
    SSL_CTX* const context = SSL_CTX_new(TLS_client_method());
    if (context && (!verify || SSL_CTX_set_default_verify_paths(context))) ssl_ = SSL_new(context);
    SSL_CTX_free(context);
    if (!ssl_) return false;
    SSL_set_options(ssl_, SSL_OP_NO_RENEGOTIATION);
    SSL_set_verify(ssl_, verify ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
    SSL_set_bio(ssl_, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    return SSL_get_rbio(ssl_) && SSL_get_wbio(ssl_);
  }

  bool NameServer(const std::string& name, bool verify) {
    // OpenSSL takes an empty name for any name, and a leading dot for any name below.
    if (name.empty() || name.starts_with('.') || name.find('\0') != std::string::npos) {
      return !verify;
    }
    X509_VERIFY_PARAM* const checks = SSL_get0_param(ssl_);
    if (X509_VERIFY_PARAM_set1_ip_asc(checks, name.c_str())) return true;
    X509_VERIFY_PARAM_set_hostflags(checks, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return X509_VERIFY_PARAM_set1_host(checks, name.data(), name.size()) &&
           SSL_set_tlsext_host_name(ssl_, name.c_str());
  }

  bool Feed(std::string* input) {
    size_t count = 0;
    if (!input->empty()) BIO_write_ex(SSL_get_rbio(ssl_), input->data(), input->size(), &count);
    return input->erase(0, count).empty();
  }

  void Drain(std::string* output) {
    char* bytes = nullptr;
    const long count = BIO_get_mem_data(SSL_get_wbio(ssl_), &bytes);
    if (count <= 0) return;
    output->append(bytes, count);
    BIO_reset(SSL_get_wbio(ssl_));
  }

  int Conclude(int result, std::string* output) {
    const int reason = SSL_get_error(ssl_, result);
    const bool failed = reason == SSL_ERROR_SSL || reason == SSL_ERROR_SYSCALL;
    if (failed) return TakeFailure();
    Drain(output);
    return 0;
  }

  int TakeFailure() {
    unsigned long code = ERR_peek_last_error();
    if (code == 0) code = ERR_PACK(ERR_LIB_SSL, 0, ERR_R_OPERATION_FAIL);
    ERR_clear_error();
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    const long verdict = ssl_ ? SSL_get_verify_result(ssl_) : X509_V_OK;
    LOG(kWarning) << "TLS failed: " << text
                  << " (certificate: " << X509_verify_cert_error_string(verdict) << ")";
    if (verdict == X509_V_ERR_CERT_HAS_EXPIRED && SSL_get_verify_mode(ssl_) != SSL_VERIFY_NONE) {
      return SSLAdapter::kCertificateExpired;
    }
    return static_cast<int>(code);
  }

  SSL* ssl_ = nullptr;
};

class OpenSslAdapter : public TlsAdapter {
 public:
  using TlsAdapter::TlsAdapter;

 private:
  std::unique_ptr<TlsEngine> CreateEngine() override { return std::make_unique<OpenSslEngine>(); }
};

}  // namespace

std::unique_ptr<SSLAdapter> SSLAdapter::Create(std::unique_ptr<AsyncSocket> socket) {
  return std::make_unique<OpenSslAdapter>(std::move(socket));
}

}  // namespace base
