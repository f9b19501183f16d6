#include "tests/support/fake_tls.h"

#include <atomic>
#include <utility>

#include "base/net/tls_adapter.h"

namespace test {
namespace {

class ClearEngine : public base::TlsEngine {
 public:
  int Start(const std::string& host_name, bool /*verify*/, std::string* output) override {
    *output += "<fake-tls host=\"" + host_name + "\"/>";
    return 0;
  }

  int Handshake(std::string* input, std::string* /*output*/, bool* done) override {
    const size_t end = input->find('>');
    if (end == std::string::npos) return 0;
    if (!input->starts_with(FakeTls::kAccept)) return FakeTls::kBadCertificate;
    input->erase(0, end + 1);
    *done = true;
    return 0;
  }

  int Encrypt(std::string_view plain, std::string* output) override {
    *output += plain;
    return 0;
  }

  int Decrypt(std::string* input, std::string* plain, std::string* /*output*/) override {
    *plain += std::exchange(*input, {});
    return 0;
  }

  void Shutdown() override {}
};

class ClearAdapter : public base::TlsAdapter {
 public:
  using TlsAdapter::TlsAdapter;

  static std::unique_ptr<SSLAdapter> Create(std::unique_ptr<AsyncSocket> socket) {
    return std::make_unique<ClearAdapter>(std::move(socket));
  }

 private:
  std::unique_ptr<base::TlsEngine> CreateEngine() override {
    return std::make_unique<ClearEngine>();
  }
};

// Counted, since two servers need not end in the order of their start.
constinit std::atomic<int> g_users = 0;

}  // namespace

FakeTls::FakeTls() {
  if (g_users++ == 0) xmpp::XmppSocket::SetTlsFactory(&ClearAdapter::Create);
}

FakeTls::~FakeTls() {
  if (--g_users == 0) xmpp::XmppSocket::SetTlsFactory(&base::SSLAdapter::Create);
}

}  // namespace test
