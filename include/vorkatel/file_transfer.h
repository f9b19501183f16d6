// Sending files and folders to a peer. session.h says where the interface comes from, and the rules
// for threads. Paths and names are UTF-8, and a null note is none.
//
// A transfer is offered, accepted or declined, and ends in one of four final states. It is then
// kept until the host forgets it with Stop, but for an offer to us that ends before it is answered,
// which is forgotten at once.

#pragma once

#include <cstdint>
#include <string>

#include "vorkatel/session_data.h"

struct JFileState {
  enum : int {
    kOffer = 0,  // Made or received. One that nobody answers is cancelled after three minutes.
    kTransfer = 1,
    kComplete = 2,     // The receiver has saved every item, whole.
    kLocalCancel = 3,  // Also by a log-out or the loss of the connection.
    kRemoteCancel = 4,
    kFailure = 5,
  };
};

// The first thing that went wrong in a transfer.
struct JFileError {
  enum : int {
    kNone = 0,
    kTransfer = 1,
    kNoPath = 2,    // No way to the peer was found, or it was lost.
    kResponse = 3,  // The peer answered a stanza with an error, or not at all.
    kNetwork = 4,   // Reserved.
    kFile = 5,
    kDiskFull = 6,
  };
};

struct JFileRequest {
  // For Send: the file or folder.
  std::string localPath;
  // For Accept: what the item is to be called. A name that is taken becomes "name(1)" and so on,
  // up to "name(99)", past which the item fails with kFile. Without a path, the item goes to the
  // temporary folder.
  std::string savePath;
  // For Accept, and read only beside a save path: where it is written meanwhile. Empty for a fresh
  // place; the path that OnFileStart gave in an earlier attempt resumes that one.
  std::string itemPath;
};

// Observers are called in the order of attachment, until one returns 0.
class IJFileTransferObserver {
 public:
  // With a JFileState, a JFileError and a note or null. A state that no observer takes goes on to
  // the session observers, and only they get the items of an offer.
  virtual int OnFileState(const CJSessionId& key, int state, int error, const char* note) = 0;
  // At most twice a second, and with each entry of a folder; only when all sizes are known.
  virtual int OnFileProgress(const CJSessionId& key, uint32_t done, uint32_t total,
                             const std::string& name, uint32_t bytes_per_second) = 0;
  // On the receiving side: an item has been saved, or is about to be written, at `path`.
  virtual int OnFileDone(const CJSessionId& key, std::string path, int index, int count) = 0;
  virtual int OnFileStart(const CJSessionId& key, std::string path, int index, int count) = 0;
  // An entry of a folder begins.
  virtual int OnNextFile(const CJSessionId& key, const std::string& name) = 0;

 protected:
  ~IJFileTransferObserver() = default;
};

class IJFileTransfer {
 public:
  // Both always true. Observers stay attached across a log-out.
  virtual bool AttachObserver(IJFileTransferObserver* observer) = 0;
  virtual bool DetachObserver(IJFileTransferObserver* observer) = 0;

  // A count for the host's own use. The object's life does not depend on it.
  virtual void IncRef() = 0;
  virtual void DecRef() = 0;

  // Offers `request->localPath` to the full JID `peer`, and stores the new transfer's key. False
  // when not logged in, or when the item cannot be offered: a file of 4 GiB, for one.
  virtual bool Send(const char* peer, const JFileRequest* request, CJSessionId* key,
                    const char* note) = 0;
  // False when not logged in. Like the rest, it takes effect a moment later, and ignores a key that
  // it does not know.
  virtual bool Accept(const CJSessionId* key, const JFileRequest* request, const char* note) = 0;

  // These three also forget the transfer, and the first two are always true.
  virtual bool Decline(const CJSessionId* key, const char* note) = 0;
  // The peer sees `reason`. The code and the last text are not used.
  virtual bool Cancel(const CJSessionId* key, int code, const char* reason, const char* unused) = 0;
  // With a note it cancels. Without one it ends the transfer without a report.
  virtual void Stop(const CJSessionId* key, const char* note) = 0;

 protected:
  virtual ~IJFileTransfer() = default;
};
