// The receiving side of a transfer: fetches the items one after the other over HTTP, and stops at
// the first that fails. The session owns it, on the signaling thread. Any slot may call Stop.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/thread/lifetime.h"
#include "base/thread/signal.h"
#include "http/http_client.h"
#include "http/stream_cache.h"
#include "http/tar_format.h"
#include "session/fileshare/share_progress.h"
#include "session/fileshare/share_state.h"
#include "session/fileshare/shared_items.h"

namespace p2p {

class ItemTarget;

class ShareDownload : public base::HasSlots {
 public:
  // Borrows the first three. `peer` is the sender's JID.
  ShareDownload(SharedItems* items, ShareProgress* progress, base::StreamPool* pool,
                const std::string& peer, std::string user_agent);
  ~ShareDownload() override;

  void Start() { NextDownload(); }
  // For good, and without a signal.
  void Stop();

  // What the folders saved so far lack.
  const base::TarOmissions& left_out() const { return left_out_; }

  // With the path, the item's index and the number of items.
  base::Signal<const std::string&, int, int> SignalFileStart;
  base::Signal<const std::string&, int, int> SignalFileDone;
  base::Signal<> SignalFinished;
  // FSE_NONE when the sender refused the request.
  base::Signal<FileShareError> SignalFailed;

 private:
  void NextDownload();
  void Request(std::unique_ptr<ItemTarget> target);
  void OnHttpClientHeaderComplete(const base::HttpClient* client, bool chunked, uint32_t length);
  void OnHttpClientComplete(base::HttpClient* client, base::HttpError error);
  void Fail(FileShareError error);
  int count() const { return static_cast<int>(items_->manifest().size()); }

  SharedItems* const items_;
  ShareProgress* const progress_;
  const base::SocketAddress peer_;
  base::StreamCache streams_;
  base::HttpClient client_;
  ItemTarget* target_ = nullptr;  // The client's document.
  base::TarOmissions left_out_;
  int index_ = 0;
  // From construction until Stop; a slot of SignalFileStart may end it.
  base::Lifetime run_{base::Lifetime::Start::kNow};
};

}  // namespace p2p
