// Feeds stanzas to the remote-query parsers. "~" stands for a text that overflows every field.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text/utf.h"
#include "services/query/query_report.h"
#include "tests/support/stream_splitter.h"

namespace {

// Takes the fields by reference so that sizeof sees the whole array; a pointer would be measured
// by its own size. The search for the terminator comes first, and && stops there if it fails, so
// the UTF-8 check never reads past a field.
template <typename... Fields>
void CheckFields(const Fields&... fields) {
  const bool whole = ((std::memchr(fields, 0, sizeof fields) && base::IsValidUtf8(fields)) && ...);
  if (!whole) std::abort();
}

void Check(const services::OwnedQueryRecord& record) {
  CheckFields(record.listingAnswer.text, record.listingAnswer.id, record.listingRequest.text,
              record.listingRequest.id, record.probeAnswer.text, record.path.path);
  for (const QueryDirEntry* d = record.listingAnswer.dirs; d; d = d->next) {
    CheckFields(d->path, d->size, d->objs, d->mtm, d->ctm, d->index, d->total, d->subindex,
                d->subtotal);
    for (const QueryFileEntry* f = d->entries; f; f = f->next) {
      CheckFields(f->path, f->size, f->objs, f->mtm, f->ctm);
    }
  }
  for (const QueryProbeItem* i = record.probeAnswer.items; i; i = i->next) {
    CheckFields(i->jid, i->type, i->name, i->app_ver, i->app_type);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // 700 characters of three bytes make 2100 bytes. A cut at a fixed size often falls inside a
  // character: 127 bytes hold 42 of them and one stray byte, which the UTF-8 check would catch.
  static const std::string kLong = test::ReplaceAll(std::string(700, 'x'), "x", "\xE2\x82\xAC");
  const auto stream = xmpp::XmlElement::ForStr(
      "<s xmlns='jabber:client'>" + test::ReplaceAll({data, data + size}, "~", kLong) + "</s>");
  if (!stream) return 0;
  for (const xmpp::XmlElement& stanza : stream->Elements()) {
    // The parity of the input's length picks the flag, so both settings get tried without spending
    // a byte of input on it.
    auto report = services::ReadQueryReport(stanza, xmpp::Jid("a@example.org/x"), size % 2 == 0);
    if (report && report->record) Check(*report->record);
  }
  return 0;
}
