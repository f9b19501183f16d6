// Commands:
//   list JID PATH              gives the request's id; every request is answered
//   pipe JID TEXT
//   ask-system JID TYPE        gives the request's id; every request is answered with "fine"
//
// Reports:
//   page ID SUBINDEX SUBTOTAL NAME:SIZE...
//   query KIND ID SENDER TEXT  for every other kind

#include "tests/peer/family.h"

namespace peer {
namespace {

class QueryFamily final : public Family, private IQueryInfoSink {
 public:
  QueryFamily() : channel_(CreateQueryInfo(this)) {}
  ~QueryFamily() override { DestroyQueryInfo(channel_); }

  Commands commands() override {
    return {
        {"list", [this](const Arguments& words) { return List(words); }},
        {"pipe",
         [this](const Arguments& words) {
           return Result(channel_->SendPipeMessage("t", words.OrNull(0), "p", words.OrNull(1)) ==
                         0);
         }},
        {"ask-system", [this](const Arguments& words) { return AskSystem(words); }},
    };
  }

 private:
  std::string List(const Arguments& words) {
    char id[kQueryIdSize] = "";
    channel_->QueryFiles(words.OrNull(1), words.OrNull(0), id, sizeof id, "");
    return id;
  }

  std::string AskSystem(const Arguments& words) {
    char id[kQueryIdSize] = "";
    channel_->SendSysInfo(JQueryCommand::kSysInfoRequest, 0, words.OrNull(0), words.OrNull(1),
                          nullptr, nullptr, id);
    return id;
  }

  int OnQueryInfo(const char* id, const char* sender, int kind, void* data) override {
    switch (kind) {
      case JQueryKind::kListingRequest:
        return channel_->AnswerFiles(sender, static_cast<QueryListingRequest*>(data));
      case JQueryKind::kListingPage:
        SayPage(id, *static_cast<QueryListingAnswer*>(data)->dirs);
        return 0;
      case JQueryKind::kSysInfoRequest:
        return channel_->PostSysInfo(JQueryCommand::kSysInfoData, 0, id, sender, "os", "fine");
      default:
        Say({"query", std::to_string(kind), id ? id : "", sender ? sender : "",
             data ? static_cast<const char*>(data) : ""});
        return 0;
    }
  }

  static void SayPage(const char* id, const QueryDirEntry& folder) {
    Words words{"page", id, folder.subindex, folder.subtotal};
    for (const QueryFileEntry* entry = folder.entries; entry; entry = entry->next) {
      words.push_back(std::string(entry->path) + ":" + entry->size);
    }
    Say(words);
  }

  IQueryInfo* const channel_;
};

}  // namespace

std::unique_ptr<Family> MakeQueryFamily(IJNetWork*) { return std::make_unique<QueryFamily>(); }

}  // namespace peer
