// The serving side of a transfer: answers HTTP requests for the offered items, a file from the
// byte that is asked for and a folder as an archive of what the receiver lacks. The session owns
// it, on the signaling thread.

#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/thread/signal.h"
#include "http/http_server.h"
#include "http/resume_listing.h"
#include "http/tar_format.h"
#include "session/fileshare/share_progress.h"
#include "session/fileshare/share_state.h"
#include "session/fileshare/shared_items.h"

namespace base {
class TarStream;
}  // namespace base

namespace p2p {

class ShareServer : public base::HasSlots {
 public:
  // Borrows both.
  ShareServer(const SharedItems* items, ShareProgress* progress);

  // The peer's requests count towards the transfer; those of a local program do not.
  void ServePeer(const std::shared_ptr<PseudoTcpChannel>& channel);
  void ServeLocal(std::unique_ptr<base::StreamInterface> stream);
  void Close();

  // Whether each item has gone out to its last byte. It may still be on its way.
  bool served_everything() const { return served_.size() == items_->manifest().size(); }

  bool has_peer_connection() const { return !peer_connections_.empty(); }
  size_t peer_connections() const { return peer_connections_.size(); }
  // What the folders that went out to their last byte lacked.
  const base::TarOmissions& left_out() const { return left_out_; }

  // Ignored unless SignalResampleImage is being raised for this transaction.
  void ResampleComplete(std::unique_ptr<base::StreamInterface> image,
                        base::HttpTransaction* transaction, bool success);

  base::Signal<FileShareError> SignalError;
  base::Signal<> SignalPeerConnectionClosed;
  base::Signal<const std::string&, int, int, base::HttpTransaction*> SignalResampleImage;

 private:
  struct PeerConnection {
    std::shared_ptr<PseudoTcpChannel> channel;
    std::optional<size_t> item;                // While one is being sent.
    const base::TarStream* archive = nullptr;  // The item's, when it is a folder.
  };

  void OnHttpRequest(base::HttpServer* server, base::HttpTransaction* transaction);
  void OnHttpRequestComplete(base::HttpServer* server, base::HttpTransaction* transaction,
                             base::HttpError error);
  void OnHttpConnectionClosed(base::HttpServer* server, int connection_id,
                              std::unique_ptr<base::StreamInterface>& stream);

  std::optional<size_t> FindItem(std::string_view name) const;
  void ServePreview(size_t index, std::string_view query, base::HttpTransaction* transaction);
  void ServeSource(size_t index, base::HttpTransaction* transaction);
  void ServeFile(size_t index, base::HttpTransaction* transaction);
  void ServeFolder(size_t index, base::ResumeListing held, base::HttpTransaction* transaction);
  void SendItem(size_t index, uint32_t offset, base::HttpTransaction* transaction);
  void SendError(uint32_t status, base::HttpTransaction* transaction);

  const SharedItems* const items_;
  ShareProgress* const progress_;
  base::HttpServer server_;
  std::map<int, PeerConnection> peer_connections_;
  int transfer_connection_ = 0;  // The one that the progress follows.
  std::set<size_t> served_;
  base::TarOmissions left_out_;
  base::HttpTransaction* preview_ = nullptr;
};

}  // namespace p2p
