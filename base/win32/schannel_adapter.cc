// TLS through Schannel, with the system's trust store. The status of a failure is the provider's.

#include <span>

#include "base/io/log.h"
#include "base/net/tls_adapter.h"
#include "base/win32/server_certificate.h"
#include "base/win32/sspi.h"

// It needs the definitions above.
#include <schannel.h>

namespace base {
namespace {

constexpr ULONG kRequirements = ISC_REQ_REPLAY_DETECT | ISC_REQ_SEQUENCE_DETECT |
                                ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY |
                                ISC_REQ_EXTENDED_ERROR | ISC_REQ_STREAM | ISC_REQ_INTEGRITY;

void AppendAll(std::span<const SecBuffer> buffers, ULONG type, std::string* bytes) {
  for (const SecBuffer& buffer : buffers) {
    if (buffer.BufferType != type || !buffer.pvBuffer) continue;
    bytes->append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
  }
}

// How many bytes at the end of its input the provider has left alone.
size_t ExtraSize(std::span<const SecBuffer> buffers) {
  size_t size = 0;
  for (const SecBuffer& buffer : buffers) {
    if (buffer.BufferType == SECBUFFER_EXTRA) size += buffer.cbBuffer;
  }
  return size;
}

int Failure(SECURITY_STATUS status) {
  LOG(kWarning) << "TLS failed: 0x" << std::hex << status;
  return status;
}

class SChannelEngine : public TlsEngine {
 public:
  int Start(const std::string& host_name, bool verify, std::string* output) override {
    host_name_ = host_name;
    verify_ = verify;
    SCHANNEL_CRED settings = {.dwVersion = SCHANNEL_CRED_VERSION,
                              .dwFlags = SCH_CRED_NO_DEFAULT_CREDS | SCH_CRED_AUTO_CRED_VALIDATION};
    SECURITY_STATUS status = handles_.Acquire(UNISP_NAME_W, &settings);
    std::string nothing;
    if (status == SEC_E_OK) status = Step(&nothing, output);
    return status == SEC_I_CONTINUE_NEEDED ? 0 : Failure(status);
  }

  int Handshake(std::string* input, std::string* output, bool* done) override {
    SECURITY_STATUS status = SEC_I_CONTINUE_NEEDED;
    while (status == SEC_I_CONTINUE_NEEDED && !input->empty()) status = Step(input, output);
    if (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_INCOMPLETE_MESSAGE) return 0;
    if (status == SEC_E_OK) status = Establish();
    *done = status == SEC_E_OK;
    return *done ? 0 : Failure(status);
  }

  int Encrypt(std::string_view plain, std::string* output) override {
    while (!plain.empty()) {
      const std::string_view piece = plain.substr(0, sizes_.cbMaximumMessage);
      if (const SECURITY_STATUS status = EncryptRecord(piece, output); FAILED(status)) {
        return Failure(status);
      }
      plain.remove_prefix(piece.size());
    }
    return 0;
  }

  int Decrypt(std::string* input, std::string* plain, std::string* /*output*/) override {
    std::span<char> rest(*input);
    SECURITY_STATUS status = SEC_E_OK;
    while (status == SEC_E_OK && !rest.empty() && !ended_) status = DecryptRecord(&rest, plain);
    // Nothing behind a closing alert is ever read, so it must not pile up.
    input->erase(0, input->size() - (ended_ ? 0 : rest.size()));
    return status == SEC_E_OK || status == SEC_E_INCOMPLETE_MESSAGE ? 0 : Failure(status);
  }

  void Shutdown() override {
    DWORD token = SCHANNEL_SHUTDOWN;
    SecBuffer buffers[] = {{sizeof token, SECBUFFER_TOKEN, &token}};
    SecBufferDesc control = win32::Describe(buffers);
    ApplyControlToken(handles_.context(), &control);
  }

 private:
  SECURITY_STATUS Step(std::string* input, std::string* output) {
    SecBuffer in[2] = {{input->size(), SECBUFFER_TOKEN, input->data()}};
    SecBuffer out[2] = {{0, SECBUFFER_TOKEN, nullptr}};
    SecBufferDesc received = win32::Describe(in);
    SecBufferDesc answer = win32::Describe(out);
    const ULONG requirements = kRequirements | (verify_ ? 0 : ISC_REQ_MANUAL_CRED_VALIDATION);
    const SECURITY_STATUS status =
        handles_.Initialize(host_name_, requirements, 0, &received, &answer);
    if (SUCCEEDED(status)) {
      AppendAll(out, SECBUFFER_TOKEN, output);
      input->erase(0, input->size() - ExtraSize(in) - ExtraSize(out));
    }
    for (const SecBuffer& buffer : out) {
      if (buffer.pvBuffer && buffer.BufferType != SECBUFFER_EXTRA)
        FreeContextBuffer(buffer.pvBuffer);
    }
    return status;
  }

  SECURITY_STATUS Establish() {
    const SECURITY_STATUS verdict =
        verify_ ? win32::VerifyServerCertificate(handles_.context(), host_name_) : SEC_E_OK;
    if (verdict != SEC_E_OK) return verdict;
    return QueryContextAttributesW(handles_.context(), SECPKG_ATTR_STREAM_SIZES, &sizes_);
  }

  SECURITY_STATUS EncryptRecord(std::string_view piece, std::string* output) {
    record_.resize(sizes_.cbHeader + piece.size() + sizes_.cbTrailer);
    char* const data = record_.data() + sizes_.cbHeader;
    piece.copy(data, piece.size());
    SecBuffer parts[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record_.data()},
                          {piece.size(), SECBUFFER_DATA, data},
                          {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, data + piece.size()}};
    SecBufferDesc message = win32::Describe(parts);
    const SECURITY_STATUS status = EncryptMessage(handles_.context(), 0, &message, 0);
    if (FAILED(status)) return status;
    for (const ULONG type : {SECBUFFER_STREAM_HEADER, SECBUFFER_DATA, SECBUFFER_STREAM_TRAILER}) {
      AppendAll(parts, type, output);
    }
    return status;
  }

  // A wish to renegotiate comes back as a failure: the context decrypts nothing until it is met.
  SECURITY_STATUS DecryptRecord(std::span<char>* input, std::string* plain) {
    SecBuffer parts[4] = {{input->size(), SECBUFFER_DATA, input->data()}};
    SecBufferDesc message = win32::Describe(parts);
    const SECURITY_STATUS status = DecryptMessage(handles_.context(), &message, 0, nullptr);
    ended_ = status == SEC_I_CONTEXT_EXPIRED;
    if (status != SEC_E_OK) return ended_ ? SEC_E_OK : status;
    AppendAll(parts, SECBUFFER_DATA, plain);
    *input = input->last(ExtraSize(parts));
    return status;
  }

  win32::SspiHandles handles_;
  std::string host_name_;
  bool verify_ = true;
  bool ended_ = false;
  SecPkgContext_StreamSizes sizes_ = {};
  std::string record_;
};

class SChannelAdapter : public TlsAdapter {
 public:
  using TlsAdapter::TlsAdapter;

 private:
  std::unique_ptr<TlsEngine> CreateEngine() override { return std::make_unique<SChannelEngine>(); }
};

}  // namespace

std::unique_ptr<SSLAdapter> SSLAdapter::Create(std::unique_ptr<AsyncSocket> socket) {
  return std::make_unique<SChannelAdapter>(std::move(socket));
}

}  // namespace base
