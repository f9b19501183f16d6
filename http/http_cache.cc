#include "http/http_cache.h"

#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "base/io/memory_stream.h"
#include "base/io/stream_adapter.h"
#include "base/text/number.h"
#include "http/disk_cache.h"
#include "http/http_cache_policy.h"
#include "http/text_scanner.h"

namespace base {
namespace {

// The streams of a resource. The headers are written last, so that an entry which a crash cut short
// is never used.
constexpr uint32_t kHeadersStream = 0;
constexpr uint32_t kBodyStream = 1;
constexpr uint32_t kStatusStream = 2;  // Only for another status than 200.

constexpr size_t kCopyBufferSize = 65536;

bool Copy(StreamInterface* source, StreamInterface* sink) {
  std::vector<char> buffer(kCopyBufferSize);
  return Flow(source, buffer, sink) == StreamResult::kSuccess;
}

bool CloseWritten(StreamInterface& stream) {
  stream.Close();
  return stream.GetWriteError() == 0;
}

std::string FormatStoredHeaders(const HttpData& data) {
  std::string text;
  for (const auto& [name, value] : data.headers) {
    const std::optional<HttpHeader> id = HttpHeaderFromString(name);
    if (!id || HttpHeaderIsEndToEnd(*id))
      text.append(name).append(": ").append(value).append("\r\n");
  }
  return text;
}

void ParseStoredHeaders(std::string_view text, HttpData* data) {
  for (const std::string& line : SplitString(text, "\n")) {
    TextScanner scanner(line);
    const std::string_view name = scanner.Until(":");
    if (scanner.Skip(":")) data->SetHeader(name, Trim(scanner.rest()));
  }
}

}  // namespace

bool HttpCache::Consult(std::string_view target) {
  Finish(/*whole=*/false);
  id_ = std::string(HttpVerbToString(request_->verb)).append("_").append(target);
  HttpResponseData stored;
  if (!store_->HasResource(id_) || !LoadHead(&stored)) return false;

  const HttpFreshness freshness = HttpJudgeFreshness(stored, std::time(nullptr));
  if (freshness == HttpFreshness::kFresh) {
    response_->status = stored.status;
    response_->headers = std::move(stored.headers);
    return true;
  }
  if (freshness == HttpFreshness::kStale && HttpCanValidate(*request_, stored)) {
    state_ = State::kValidating;
    std::string value;
    if (stored.HasHeader(HttpHeader::kETag, &value)) {
      request_->PutHeader(HttpHeader::kIfNoneMatch, value);
    }
    if (stored.HasHeader(HttpHeader::kLastModified, &value)) {
      request_->PutHeader(HttpHeader::kIfModifiedSince, value);
    }
  }
  return false;
}

HttpError HttpCache::ReadBody(StreamInterface* document, uint32_t* size) {
  const std::unique_ptr<StreamInterface> body = store_->ReadResource(id_, kBodyStream);
  const uint64_t stored_size = body ? body->GetSize().value_or(SIZE_UNKNOWN) : SIZE_UNKNOWN;
  if (stored_size >= SIZE_UNKNOWN) {
    // Or the same request would fail for as long as the entry is fresh.
    store_->DeleteResource(id_);
    return HTTP_ERR_CACHE;
  }
  *size = static_cast<uint32_t>(stored_size);
  if (!document) return HTTP_ERR_NONE;
  if (!document->ReserveSize(stored_size)) return HTTP_ERR_OVERFLOW;
  return Copy(body.get(), document) ? HTTP_ERR_NONE : HTTP_ERR_STREAM;
}

bool HttpCache::Confirm() {
  Finish(/*whole=*/false);
  HttpResponseData stored;
  if (!LoadHead(&stored)) return false;
  // A length in the 304 is its own, and the stored age is that of the earlier answer.
  response_->ClearHeader(HttpHeader::kContentLength);
  stored.ClearHeader(HttpHeader::kAge);
  for (const auto& [name, value] : response_->headers) stored.ClearHeader(name);
  response_->headers.merge(stored.headers);
  response_->status = stored.status;
  response_->message.clear();

  // If this fails the entry merely stays stale, or counts as missing.
  if (store_->LockResource(id_)) {
    StoreHead();
    store_->UnlockResource(id_);
  }
  return true;
}

void HttpCache::Refute() {
  Finish(/*whole=*/false);
  store_->DeleteResource(id_);
}

void HttpCache::BeginWriting() {
  if (!HttpIsCacheable(*request_, *response_)) return;
  if (!store_->DeleteResource(id_) || !store_->LockResource(id_)) return;
  std::unique_ptr<StreamInterface> body = store_->WriteResource(id_, kBodyStream);
  if (!body) return Unlock(/*keep=*/false);

  had_document_ = response_->document != nullptr;
  if (!had_document_) response_->document = std::make_unique<NullStream>();
  auto tap = std::make_unique<StreamTap>(std::move(response_->document), std::move(body));
  tap_ = tap.get();
  response_->document = std::move(tap);
  state_ = State::kWriting;
}

void HttpCache::Finish(bool whole) {
  const State state = std::exchange(state_, State::kNone);
  if (state == State::kWriting) {
    Unlock(/*keep=*/RemoveTap() && whole && StoreHead());
  } else if (state == State::kValidating) {
    request_->ClearHeader(HttpHeader::kIfNoneMatch);
    request_->ClearHeader(HttpHeader::kIfModifiedSince);
  }
}

// Whether the copy holds all that passed.
bool HttpCache::RemoveTap() {
  StreamTap* const tap = std::exchange(tap_, nullptr);
  // The client's owner may have replaced the document meanwhile, and the tap with it.
  if (response_->document.get() != tap) return false;
  const bool copied =
      tap->GetTapResult() == StreamResult::kSuccess && CloseWritten(*tap->DetachTap());
  response_->document = had_document_ ? tap->Detach() : nullptr;
  return copied;
}

void HttpCache::Unlock(bool keep) {
  store_->UnlockResource(id_);
  if (!keep) store_->DeleteResource(id_);
}

bool HttpCache::LoadHead(HttpResponseData* stored) {
  std::string headers;
  if (!ReadText(kHeadersStream, &headers)) return false;
  ParseStoredHeaders(headers, stored);
  std::string status;
  stored->status =
      ReadText(kStatusStream, &status) ? ParseLeadingNumber<uint32_t>(status) : kHttpOk;
  return true;
}

bool HttpCache::StoreHead() {
  const uint32_t status = response_->status;
  return (status == kHttpOk || WriteText(kStatusStream, std::to_string(status))) &&
         WriteText(kHeadersStream, FormatStoredHeaders(*response_));
}

bool HttpCache::ReadText(uint32_t index, std::string* text) {
  const std::unique_ptr<StreamInterface> stream = store_->ReadResource(id_, index);
  StringStream sink(*text);
  return stream && Copy(stream.get(), &sink);
}

bool HttpCache::WriteText(uint32_t index, std::string_view text) {
  const std::unique_ptr<StreamInterface> stream = store_->WriteResource(id_, index);
  return stream && stream->WriteAll(text.data(), text.size()) == StreamResult::kSuccess &&
         CloseWritten(*stream);
}

}  // namespace base
