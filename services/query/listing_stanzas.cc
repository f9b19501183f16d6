#include "services/query/listing_stanzas.h"

#include <algorithm>

#include "base/text/fixed_text.h"
#include "services/query/record_list.h"
#include "xmpp/constants.h"

namespace services {
namespace {

using base::ReadField;
using base::WriteField;
using xmpp::QName;
using xmpp::XmlElement;

constexpr size_t kEntriesPerPage = 50;
constexpr char kFileType[] = "F";
constexpr char kFolderType[] = "D";

constexpr char NS_FILES[] = "dova:files:share";
constexpr QName QN_FILES_QUERY{NS_FILES, "query"};
constexpr QName QN_FILES_TEXT{NS_FILES, "u"};
constexpr QName QN_FILES_FOLDER{NS_FILES, "D"};
constexpr QName QN_FILES_PAGE{NS_FILES, "page"};
constexpr QName QN_FILES_ENTRY{NS_FILES, "it"};
constexpr QName QN_INDEX{"", "index"};
constexpr QName QN_TOTAL{"", "total"};
constexpr QName QN_SUBINDEX{"", "subindex"};
constexpr QName QN_SUBTOTAL{"", "subtotal"};
constexpr QName QN_PATH{"", "path"};
constexpr QName QN_SIZE{"", "size"};
constexpr QName QN_OBJS{"", "objs"};
constexpr QName QN_CTM{"", "ctm"};
constexpr QName QN_MTM{"", "mtm"};

XmlElement MakeIq(std::string_view peer, const QueryListingRequest& request, const char* type,
                  XmlElement query) {
  XmlElement iq(xmpp::QN_IQ);
  iq.SetAttr(xmpp::QN_TO, peer).SetAttr(xmpp::QN_ID, ReadField(request.id));
  iq.SetAttr(xmpp::QN_TYPE, type).AddElement(std::move(query));
  return iq;
}

XmlElement WriteItem(const QName& name, const ListedItem& item) {
  const auto time = [](std::optional<int64_t> seconds) {
    return seconds ? std::to_string(*seconds) : std::string();
  };
  XmlElement element(name);
  element.SetAttr(QN_PATH, base::CutText(item.path, kMaxListedPathSize))
      .SetAttr(QN_SIZE, std::to_string(item.size))
      .SetAttr(QN_OBJS, std::to_string(item.objects))
      .SetAttr(QN_CTM, time(item.create_time))
      .SetAttr(QN_MTM, time(item.modify_time))
      .SetAttr(xmpp::QN_TYPE, item.is_file ? kFileType : kFolderType);
  return element;
}

std::vector<ListedFolder> ListRequestedFolders(const QueryListingRequest& request) {
  if (!request.paths) return {ListedFolder()};
  std::vector<ListedFolder> folders;
  for (const QueryPathNode* node = request.paths; node; node = node->next) {
    const std::string path(ReadField(node->path));
    if (path.empty()) continue;
    folders.push_back(node->summaryOnly ? SummarizeFolder(path) : ListFolder(path));
  }
  return folders;
}

XmlElement WriteFolderPage(const ListedFolder& folder, size_t page) {
  XmlElement element = WriteItem(QN_FILES_FOLDER, folder);
  const size_t end = std::min(folder.entries.size(), (page + 1) * kEntriesPerPage);
  for (size_t i = page * kEntriesPerPage; i < end; ++i) {
    element.AddElement(WriteItem(QN_FILES_ENTRY, folder.entries[i]));
  }
  return element;
}

// `Entry` is QueryDirEntry or QueryFileEntry.
template <typename Entry>
void ReadItem(const XmlElement& element, Entry& entry) {
  WriteField(entry.path, element.Attr(QN_PATH));
  WriteField(entry.size, element.Attr(QN_SIZE));
  WriteField(entry.objs, element.Attr(QN_OBJS));
  WriteField(entry.ctm, element.Attr(QN_CTM));
  WriteField(entry.mtm, element.Attr(QN_MTM));
}

void ParseListingPage(const XmlElement& query, OwnedQueryRecord& record) {
  QueryListingAnswer& answer = record.listingAnswer;
  const XmlElement* const page = query.FirstNamed(QN_FILES_PAGE);
  for (const XmlElement& folder : query.Elements(QN_FILES_FOLDER)) {
    QueryDirEntry* const dir = PushFront(record.dirs, answer.dirs, answer.dirCount);
    if (!dir) return;
    ReadItem(folder, *dir);
    if (page) {
      WriteField(dir->index, page->Attr(QN_INDEX));
      WriteField(dir->total, page->Attr(QN_TOTAL));
      WriteField(dir->subindex, page->Attr(QN_SUBINDEX));
      WriteField(dir->subtotal, page->Attr(QN_SUBTOTAL));
    }
    for (const XmlElement& element : folder.Elements(QN_FILES_ENTRY)) {
      QueryFileEntry* const entry = PushFront(record.files, dir->entries, dir->entryCount);
      if (!entry) break;
      ReadItem(element, *entry);
      entry->isFile = element.Attr(xmpp::QN_TYPE) == kFileType;
      if (entry->isFile) WriteField(entry->objs, "0");
    }
  }
}

// `Section` is QueryListingRequest or QueryListingAnswer.
template <typename Section>
void ReadIdAndText(const std::string& id, const XmlElement& query, Section& section) {
  section.idLength = static_cast<int32_t>(WriteField(section.id, id));
  section.textLength =
      static_cast<int32_t>(WriteField(section.text, query.TextNamed(QN_FILES_TEXT)));
}

}  // namespace

XmlElement MakeListingRequest(std::string_view peer, const QueryListingRequest& request) {
  XmlElement query(QN_FILES_QUERY, xmpp::kDeclareNamespace);
  query.AddTextChild(QN_FILES_TEXT, ReadField(request.text));
  for (const QueryPathNode* node = request.paths; node; node = node->next) {
    const ListedItem wanted{
        .path = std::string(ReadField(node->path)), .create_time = 0, .modify_time = 0};
    query.AddElement(WriteItem(QN_FILES_FOLDER, wanted));
  }
  return MakeIq(peer, request, xmpp::STR_GET, std::move(query));
}

std::vector<XmlElement> BuildListingPages(std::string_view peer,
                                          const QueryListingRequest& request) {
  const std::vector<ListedFolder> folders = ListRequestedFolders(request);
  std::vector<XmlElement> pages;
  for (size_t index = 0; index < folders.size(); ++index) {
    const size_t entries = std::max<size_t>(folders[index].entries.size(), 1);
    const size_t page_count = (entries + kEntriesPerPage - 1) / kEntriesPerPage;
    for (size_t page = 0; page < page_count; ++page) {
      XmlElement query(QN_FILES_QUERY, xmpp::kDeclareNamespace);
      query.AddChild(QN_FILES_PAGE)
          .SetAttr(QN_INDEX, std::to_string(index))
          .SetAttr(QN_TOTAL, std::to_string(folders.size()))
          .SetAttr(QN_SUBINDEX, std::to_string(page))
          .SetAttr(QN_SUBTOTAL, std::to_string(page_count));
      query.AddTextChild(QN_FILES_TEXT, ReadField(request.text));
      query.AddElement(WriteFolderPage(folders[index], page));
      pages.push_back(MakeIq(peer, request, xmpp::STR_RESULT, std::move(query)));
    }
  }
  return pages;
}

std::optional<QueryReport> ReadListingStanza(const XmlElement& iq, bool pending) {
  const XmlElement* const query = iq.FirstNamed(QN_FILES_QUERY);
  const std::string& id = iq.Attr(xmpp::QN_ID);
  if (!query || id.empty()) return std::nullopt;

  const std::string& type = iq.Attr(xmpp::QN_TYPE);
  const std::string& sender = iq.Attr(xmpp::QN_FROM);
  if (type != xmpp::STR_GET && type != xmpp::STR_RESULT) {
    if (!pending) return std::nullopt;
    return QueryReport{.kind = JQueryKind::kListingFailed, .sender = sender};
  }

  QueryReport report{.id = id, .sender = sender, .record = std::make_unique<OwnedQueryRecord>()};
  OwnedQueryRecord& record = *report.record;
  if (type == xmpp::STR_RESULT) {
    report.kind = JQueryKind::kListingPage;
    record.type = QueryRecord::kListingAnswer;
    ReadIdAndText(id, *query, record.listingAnswer);
    if (query->FirstNamed(QN_FILES_TEXT)) ParseListingPage(*query, record);
    return report;
  }
  report.kind = JQueryKind::kListingRequest;
  record.type = QueryRecord::kListingRequest;
  ReadIdAndText(id, *query, record.listingRequest);
  if (const XmlElement* folder = query->FirstNamed(QN_FILES_FOLDER)) {
    WriteField(record.path.path, folder->Attr(QN_PATH));
    record.listingRequest.paths = &record.path;
    record.listingRequest.pathCount = 1;
  }
  return report;
}

}  // namespace services
