// Where one received item lands: the stream that takes the body of its answer, and the move to its
// final name. It is the HTTP client's document while the item arrives.
//
// The download takes it through one request, in this order. Each step is asked for by
// share_download.cc, in the function named, and done in item_target.cc unless it says otherwise:
//
//   step          asked in                    what it does, and where
//   Open          NextDownload                a file resumes what lies at its chosen path, or gets
//                                             a new one; a folder lists the files that it holds
//                                             already (file_listing.cc), and opens its archive
//                                             (http/tar_stream.cc)
//   DescribeHeld  Request                     the request asks for the rest of a file, or lists
//                                             what a folder holds, so that its archive brings only
//                                             what the folder lacks
//   BeginBody     OnHttpClientHeaderComplete  where the sender ignored that and sends everything, a
//                                             file starts over beside the old one
//                                             (base/io/file_replacement.cc), and a folder forgets
//                                             its listing and opens its archive anew
//   Write         (the HTTP client, as its    the body, up to the offered size. A folder's goes
//                 document)                   through http/tar_unpacker.cc, which reads its blocks,
//                                             to http/tar_target.cc, which decides where each of
//                                             its files goes
//   EndBody       OnHttpClientComplete        the item is whole, and on the disk
//   Save          OnHttpClientComplete        it gets its name, or a numbered one beside what
//                                             stands there; a file that started over takes the old
//                                             one's place (base/io/file_replacement.cc)
//
// fileshare.cc starts the download, after choosing a folder in the temporary one where the host
// named none, and hears from it when the last item is saved.
//
// An item is saved only when it is whole, and no failure shortens or deletes what was there before.
// What has arrived stays where it is, for a later transfer to resume. Inside a folder that is
// resumed, a file that could not be listed counts as an earlier attempt: it comes anew, and is
// replaced once all of it has come.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/io/pathname.h"
#include "base/io/stream_adapter.h"
#include "http/http_data.h"
#include "http/tar_format.h"
#include "session/fileshare/share_state.h"
#include "session/fileshare/shared_items.h"

namespace p2p {

class ItemTarget : public base::StreamAdapterInterface {
 public:
  // For a file or a folder. Null when there is no place to write to.
  static std::unique_ptr<ItemTarget> Open(const SharedItems& items, size_t index);

  // What to choose as the item's path, should it have to be resumed.
  std::string path() const { return path_.pathname(); }
  // The bytes of a file that need not come again.
  virtual uint32_t resume_offset() const { return 0; }

  // Tells the sender what is here already.
  virtual void DescribeHeld(base::HttpRequestData& request) const = 0;
  // The answer is the rest (`partial`) or everything. `length` may be SIZE_UNKNOWN.
  virtual FileShareError BeginBody(bool partial, uint32_t length) = 0;
  // The body has ended. An error unless the item is whole, and on the disk.
  FileShareError EndBody();
  // Gives the item the wanted path, or a numbered one where that is taken, and returns it.
  std::optional<std::string> Save(const base::Pathname& wanted);
  // The entries of a folder that it lacks, though it is whole otherwise.
  virtual base::TarOmissions left_out() const { return {}; }

  // With the name of a file in a folder.
  base::Signal<const std::string&> SignalNextEntry;

 protected:
  explicit ItemTarget(base::Pathname path);

  virtual bool IsWhole() const = 0;
  // Where the whole item lies, once nothing but its name is left to change.
  virtual std::optional<base::Pathname> Release() = 0;
  virtual void OnMoved() {}

  const base::Pathname path_;
};

}  // namespace p2p
