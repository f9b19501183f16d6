// A message from a peer must parse the same in one read as in many. The first byte chooses the size
// of the reads, and whether it is a request or a response.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/io/memory_stream.h"
#include "http/http_base.h"
#include "tests/support/scripted_stream.h"

namespace {

struct Outcome {
  bool operator==(const Outcome&) const = default;

  // Empty until the engine reports the end of the message, with or without an error.
  std::optional<base::HttpError> error;
  std::string leader;
  base::HttpHeaderList headers;
  std::string body;
};

// Good for one message: the outcome and the engine's state are not reset.
template <typename Record>
class Receiver : public base::IHttpNotify {
 public:
  Outcome Receive(std::string_view input, size_t read_size) {
    // The stream writes straight into `outcome_.body`, so the body needs no copying below.
    record_.document = std::make_unique<base::StringStream>(outcome_.body);
    stream_.read_size = read_size;
    engine_.set_notify(this);
    engine_.Attach(&stream_);
    engine_.Receive(&record_);
    stream_.Deliver(input);
    stream_.HangUp();
    outcome_.leader = record_.FormatLeader();
    outcome_.headers = record_.headers;
    return outcome_;
  }

 private:
  base::HttpError OnHeaderComplete(bool, uint32_t&) override {
    // An interim response such as "HTTP/1.1 100 Continue" is not the answer, so the engine is told
    // to go on to the next.
    if (record_.FormatLeader().starts_with("HTTP/1.1 1")) engine_.SkipInterimMessage();
    return base::HTTP_ERR_NONE;
  }
  void OnComplete(base::HttpMode, base::HttpError error) override {
    // A message may complete only once.
    if (outcome_.error) std::abort();
    outcome_.error = error;
  }
  void OnClosed(base::HttpError) override {}

  // Declared first, and so destroyed last: the record's document refers to its body.
  Outcome outcome_;
  Record record_;
  test::ScriptedStream stream_;
  base::HttpBase engine_;
};

template <typename Record>
void Check(std::string_view input, size_t read_size) {
  const Outcome whole = Receiver<Record>().Receive(input, SIZE_MAX);
  // The hang-up must end every message, even a truncated one, so a missing completion is a failure
  // too.
  if (!whole.error || whole != Receiver<Record>().Receive(input, read_size)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  // From 1 to 16 bytes. A first byte of 37 gives 37 / 2 = 18, 18 % 16 = 2, and so reads of 3;
  // being odd, it also chooses a response.
  const size_t read_size = 1 + data[0] / 2 % 16;
  if (data[0] % 2 == 0) {
    Check<base::HttpRequestData>(input, read_size);
  } else {
    Check<base::HttpResponseData>(input, read_size);
  }
  return 0;
}
