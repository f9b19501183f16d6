// Turns a folder tree into a tar archive while it is read, or an archive into files and folders
// while it is written. It is usually owned as the document of an HTTP message, and belongs to one
// thread. Nothing that an archive says makes it write outside its root.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/io/stream.h"
#include "base/thread/signal.h"
#include "http/resume_listing.h"
#include "http/tar_format.h"
#include "http/tar_selection.h"

namespace base {

class TarPacker;
class TarUnpacker;

class TarStream : public StreamInterface {
 public:
  TarStream();
  ~TarStream() override;

  // Both before Open. A filter is a file's path, or a folder's with its delimiter; with filters,
  // only what they name is taken. False for an empty path.
  bool AddFilter(std::string_view path);
  void set_listing(ResumeListing listing) { selection_.set_listing(std::move(listing)); }
  // For unpacking: an archive of more entries than this, of any kind, fails as a refused write.
  void set_entry_limit(uint64_t limit) { entry_limit_ = limit; }
  // For unpacking: what lies in the top folder `from` goes to `to`, which is also the name that
  // filters and the listing see.
  void RenameTopFolder(std::string_view from, std::string_view to) {
    selection_.RenameTopFolder(from, to);
  }

  // For reading, `folder` must exist; for writing it is created with its parents.
  bool Open(std::string_view folder, bool read);

  // Whether the archive has reached its end without a failure: the producer has given its last
  // byte, or the unpacker has taken it and has written and closed every file. Close keeps this.
  bool complete() const { return complete_; }
  // What the archive lacks: on the producer what it could not carry, and on the unpacker, besides
  // what the producer has said of that, what it could not give its name. Neither counts as a
  // failure, nor keeps the archive from being complete. Close keeps this too.
  const TarOmissions& left_out() const { return left_out_; }

  StreamState GetState() const override;
  // After an error, both repeat it.
  StreamResult Read(void* buffer, size_t size, size_t* count, int* error) override;
  StreamResult Write(const void* data, size_t size, size_t* count, int* error) override;
  void Close() override;
  std::optional<uint64_t> GetSize() override { return std::nullopt; }
  bool ReserveSize(uint64_t /*size*/) override { return true; }
  bool Rewind() override { return false; }
  // Why the unpacker failed, or 0. An archive that merely stops short shows in complete().
  int GetWriteError() const override { return write_error_; }

  // A file begins, with this many bytes to follow. The producer gives its relative path, the
  // unpacker its name alone. A slot may close or destroy the stream.
  Signal<const std::string&, uint32_t> SignalNextEntry;

 private:
  template <typename Half, typename Byte>
  StreamResult Move(const std::unique_ptr<Half>& half, std::span<Byte> bytes, size_t* count,
                    int* error);

  TarSelection selection_;
  std::unique_ptr<TarPacker> packer_;
  std::unique_ptr<TarUnpacker> unpacker_;
  uint64_t entry_limit_ = UINT64_MAX;
  int failure_ = 0;
  int write_error_ = 0;
  bool complete_ = false;
  TarOmissions left_out_;
};

}  // namespace base
