#include "session/fileshare/share_download.h"

#include <utility>

#include "base/io/log.h"
#include "session/fileshare/item_target.h"

namespace p2p {

ShareDownload::ShareDownload(SharedItems* items, ShareProgress* progress, base::StreamPool* pool,
                             const std::string& peer, std::string user_agent)
    : items_(items),
      progress_(progress),
      peer_(peer, 0, /*resolve=*/false),
      streams_(pool),
      client_(std::move(user_agent), &streams_) {
  client_.set_fail_redirect(true);
  client_.SignalHeaderComplete.Connect(this, &ShareDownload::OnHttpClientHeaderComplete);
  client_.SignalComplete.Connect(this, &ShareDownload::OnHttpClientComplete);
}

ShareDownload::~ShareDownload() { Stop(); }

void ShareDownload::Stop() {
  run_.End();
  target_ = nullptr;
  DisconnectAll();
  client_.Reset();
}

void ShareDownload::NextDownload() {
  if (!run_.active()) return;
  for (; index_ < count(); ++index_) {
    const FileShareManifest::Item& item = items_->manifest().item(index_);
    if (!item.is_file() && !item.is_folder()) continue;
    std::unique_ptr<ItemTarget> target = ItemTarget::Open(*items_, index_);
    return target ? Request(std::move(target)) : Fail(FSE_FILE);
  }
  SignalFinished();
}

void ShareDownload::Request(std::unique_ptr<ItemTarget> target) {
  client_.Reset();
  client_.SetServer(peer_);
  client_.request().verb = base::HttpVerb::kGet;
  client_.request().path = items_->offer.GetItemUrl(index_, /*preview=*/false);
  target->DescribeHeld(client_.request());
  target->SignalNextEntry.Connect(this,
                                  [this](const std::string& name) { progress_->BeginEntry(name); });
  target_ = target.get();
  client_.response().document = std::move(target);

  progress_->BeginItem(index_, target_->resume_offset());
  progress_->LogStart(index_, std::nullopt);
  // Before the request, which may be over by the time that Start returns.
  const base::Lifetime::Witness run = run_.Watch();
  SignalFileStart(target_->path(), index_, count());
  if (!run.ended()) client_.Start();
}

void ShareDownload::OnHttpClientHeaderComplete(const base::HttpClient* /*client*/, bool chunked,
                                               uint32_t length) {
  const uint32_t status = client_.response().status;
  if (base::HttpCodeIsInformational(status)) return;
  const bool partial = status == base::kHttpPartialContent;
  if (!partial && status != base::kHttpOk) return Fail(FSE_NONE);

  const uint32_t offset = target_->resume_offset();
  const FileShareError error = target_->BeginBody(partial, chunked ? SIZE_UNKNOWN : length);
  if (error != FSE_NONE) return Fail(error);
  if (target_->resume_offset() != offset) progress_->BeginItem(index_, target_->resume_offset());
}

void ShareDownload::OnHttpClientComplete(base::HttpClient* /*client*/, base::HttpError error) {
  progress_->EndItem();
  if (error != base::HTTP_ERR_NONE) return Fail(ErrorFromHttp(error));
  if (const FileShareError flaw = target_->EndBody()) return Fail(flaw);
  const std::optional<std::string> saved =
      target_->Save(base::Pathname(items_->local_folder, items_->local_manifest.item(index_).name));
  if (!saved) return Fail(FSE_FILE);

  items_->saved_paths.resize(index_ + 1);
  items_->saved_paths.back() = *saved;
  left_out_.Add(target_->left_out());
  progress_->LogCompletion(index_, ",");
  progress_->AddFinished(index_);
  SignalFileDone(*saved, index_, count());
  ++index_;
  NextDownload();
}

void ShareDownload::Fail(FileShareError error) {
  Stop();
  SignalFailed(error);
}

}  // namespace p2p
