#include "session/fileshare/share_server.h"

#include <algorithm>
#include <utility>

#include "base/io/filesystem.h"
#include "base/io/log.h"
#include "base/text/escape.h"
#include "base/text/http_attributes.h"
#include "base/text/number.h"
#include "http/tar_stream.h"
#include "session/fileshare/file_listing.h"
#include "session/pseudotcp_channel.h"

namespace p2p {
namespace {

using base::HttpHeader;
using base::HttpTransaction;

constexpr char kFileContentType[] = "application/octet-stream";
constexpr char kArchiveContentType[] = "application/x-tar";
constexpr uint64_t kLargestPreviewSide = 1024;

// The end of a range is ignored.
uint64_t ReadRangeStart(const base::HttpRequestData& request) {
  std::string range;
  base::HttpHasAttribute(base::HttpParseAttributes(request.Header(HttpHeader::kRange)), "bytes",
                         &range);
  return base::ParseLeadingNumber<uint64_t>(range.substr(0, range.find('-')));
}

// Takes the label and the digits behind it off the query.
std::optional<int> TakePreviewSide(std::string_view& query, std::string_view label) {
  if (!query.starts_with(label)) return std::nullopt;
  query.remove_prefix(label.size());
  const std::string_view digits = query.substr(0, query.find_first_not_of("0123456789"));
  if (digits.empty()) return std::nullopt;
  query.remove_prefix(digits.size());
  return static_cast<int>(
      std::clamp<uint64_t>(base::ParseLeadingNumber<uint64_t>(digits), 1, kLargestPreviewSide));
}

// Opening a pipe or a device could hold the thread for ever.
std::unique_ptr<base::FileStream> OpenPlainFile(const std::string& path) {
  const auto info = base::Filesystem::GetFileInfo(base::Pathname(path));
  if (!info || info->kind != base::FileKind::kFile) return nullptr;
  auto file = std::make_unique<base::FileStream>();
  if (!file->OpenShare(path, "rb", base::FileShare::kDenyWrite)) return nullptr;
  file->DisableBuffering();
  return file;
}

}  // namespace

ShareServer::ShareServer(const SharedItems* items, ShareProgress* progress)
    : items_(items), progress_(progress) {
  server_.SignalRequest.Connect(this, &ShareServer::OnHttpRequest);
  server_.SignalRequestComplete.Connect(this, &ShareServer::OnHttpRequestComplete);
  server_.SignalConnectionClosed.Connect(this, &ShareServer::OnHttpConnectionClosed);
}

void ShareServer::ServePeer(const std::shared_ptr<PseudoTcpChannel>& channel) {
  // The channel has yet to open, so no request can come before this returns.
  const int id = server_.HandleConnection(channel->GetStream());
  peer_connections_[id].channel = channel;
  if (transfer_connection_ == 0) progress_->Follow(channel);
}

void ShareServer::ServeLocal(std::unique_ptr<base::StreamInterface> stream) {
  server_.HandleConnection(std::move(stream));
}

void ShareServer::Close() { server_.CloseAll(/*force=*/true); }

void ShareServer::OnHttpRequest(base::HttpServer* /*server*/, HttpTransaction* transaction) {
  const std::string_view target = transaction->request.path;
  const size_t query_start = std::min(target.find('?'), target.size());
  const base::Pathname path(target.substr(0, query_start));
  const std::optional<size_t> index =
      FindItem(base::TransformStringSized(path.filename(), base::UrlDecodeBuffer));

  if (index && path.folder() == items_->offer.preview_path) {
    return ServePreview(*index, target.substr(query_start), transaction);
  }
  if (index && path.folder() == items_->offer.source_path) return ServeSource(*index, transaction);
  SendError(base::kHttpNotFound, transaction);
}

std::optional<size_t> ShareServer::FindItem(std::string_view name) const {
  for (size_t index = 0; index < items_->manifest().size(); ++index) {
    if (items_->manifest().item(index).name == name) return index;
  }
  return std::nullopt;
}

void ShareServer::ServePreview(size_t index, std::string_view query, HttpTransaction* transaction) {
  const std::optional<int> width = TakePreviewSide(query, "?width=");
  const std::optional<int> height = TakePreviewSide(query, "&height=");
  const std::string path = items_->LocalPath(index);
  const bool is_image = items_->manifest().item(index).type == FileShareManifest::T_IMAGE;

  preview_ = transaction;
  if (is_image && width && height && !path.empty()) {
    SignalResampleImage(path, *width, *height, transaction);
  }
  ResampleComplete(nullptr, transaction, /*success=*/false);
}

void ShareServer::ResampleComplete(std::unique_ptr<base::StreamInterface> image,
                                   HttpTransaction* transaction, bool success) {
  if (!transaction || transaction != preview_) return;
  preview_ = nullptr;
  if (!success || !image) return SendError(base::kHttpNotFound, transaction);
  transaction->response.SetSuccess(kFileContentType, std::move(image));
  server_.Respond(transaction);
}

void ShareServer::ServeSource(size_t index, HttpTransaction* transaction) {
  const base::HttpRequestData& request = transaction->request;
  base::ResumeListing held = DecodeFileListing(request.Header(HttpHeader::kResumeListing));
  const bool partial = !request.Header(HttpHeader::kRange).empty() || !held.empty();
  transaction->response.status = partial ? base::kHttpPartialContent : base::kHttpOk;

  const FileShareManifest::Item& item = items_->manifest().item(index);
  if (item.is_file()) return ServeFile(index, transaction);
  if (item.is_folder()) return ServeFolder(index, NormalizeListing(held), transaction);
  SendError(base::kHttpNotFound, transaction);
}

void ShareServer::ServeFile(size_t index, HttpTransaction* transaction) {
  std::unique_ptr<base::FileStream> file = OpenPlainFile(items_->LocalPath(index));
  const std::optional<uint64_t> size = file ? file->GetSize() : std::nullopt;
  if (!size) return SendError(base::kHttpNotFound, transaction);
  const uint64_t offset = ReadRangeStart(transaction->request);
  if (offset > *size || !file->SetPosition(offset)) {
    return SendError(base::kHttpRangeNotSatisfiable, transaction);
  }
  progress_->LogStart(index, offset);
  base::HttpResponseData& response = transaction->response;
  response.SetSuccess(kFileContentType, std::move(file), response.status, offset);
  SendItem(index, static_cast<uint32_t>(offset), transaction);
}

void ShareServer::ServeFolder(size_t index, base::ResumeListing held,
                              HttpTransaction* transaction) {
  auto archive = std::make_unique<base::TarStream>();
  archive->AddFilter(items_->manifest().item(index).name + '/');
  archive->set_listing(std::move(held));
  if (!base::Filesystem::IsFolder(base::Pathname(items_->LocalPath(index))) ||
      !archive->Open(items_->local_folder, /*read=*/true)) {
    return SendError(base::kHttpNotFound, transaction);
  }
  archive->SignalNextEntry.Connect(
      this, [this](const std::string& name, uint32_t /*size*/) { progress_->BeginEntry(name); });
  const auto peer = peer_connections_.find(transaction->connection_id);
  if (peer != peer_connections_.end()) peer->second.archive = archive.get();
  base::HttpResponseData& response = transaction->response;
  response.SetSuccess(kArchiveContentType, std::move(archive), response.status);
  SendItem(index, 0, transaction);
}

void ShareServer::SendItem(size_t index, uint32_t offset, HttpTransaction* transaction) {
  const auto peer = peer_connections_.find(transaction->connection_id);
  if (peer != peer_connections_.end()) {
    peer->second.item = index;
    transfer_connection_ = peer->first;
    progress_->Follow(peer->second.channel);
    progress_->BeginItem(index, offset);
  }
  transaction->response.ChangeHeader(HttpHeader::kAcceptRanges, "bytes", base::HEADER_MERGE_AUTO);
  server_.Respond(transaction);
}

void ShareServer::SendError(uint32_t status, HttpTransaction* transaction) {
  transaction->response.SetError(status);
  server_.Respond(transaction);
}

void ShareServer::OnHttpRequestComplete(base::HttpServer* /*server*/, HttpTransaction* transaction,
                                        base::HttpError error) {
  SignalError(ErrorFromHttp(error));
  const auto peer = peer_connections_.find(transaction->connection_id);
  if (peer == peer_connections_.end() || !peer->second.item) return;
  const size_t index = *std::exchange(peer->second.item, std::nullopt);
  // The transaction still holds it.
  const base::TarStream* const archive = std::exchange(peer->second.archive, nullptr);
  if (peer->first == transfer_connection_) {
    transfer_connection_ = 0;
    progress_->EndItem();
  }
  if (error != base::HTTP_ERR_NONE) return;
  if (served_.insert(index).second) {
    progress_->AddFinished(index);
    if (archive) left_out_.Add(archive->left_out());
  }
  progress_->LogCompletion(index, ", ");
}

// The server disposes of the stream.
void ShareServer::OnHttpConnectionClosed(base::HttpServer* /*server*/, int connection_id,
                                         std::unique_ptr<base::StreamInterface>& /*stream*/) {
  if (peer_connections_.erase(connection_id) > 0) SignalPeerConnectionClosed();
}

}  // namespace p2p
