#include "xmpp/qname.h"

#include <array>
#include <atomic>
#include <memory>

#include "xmpp/constants.h"

namespace xmpp {
namespace {

// The names of everyday traffic, which the parser should find without allocating.
constexpr const QName* kCommonNames[] = {
    &QN_XMLNS,
    &QN_XML_LANG,
    &QN_MESSAGE,
    &QN_BODY,
    &QN_SUBJECT,
    &QN_THREAD,
    &QN_PRESENCE,
    &QN_SHOW,
    &QN_STATUS,
    &QN_PRIORITY,
    &QN_IQ,
    &QN_ERROR,
    &QN_TO,
    &QN_FROM,
    &QN_TYPE,
    &QN_ID,
    &QN_CODE,
    &QN_NAME,
    &QN_JID,
    &QN_ASK,
    &QN_SUBSCRIPTION,
    &QN_NODE,
    &QN_VER,
    &QN_VAR,
    &QN_NICK,
    &QN_ROLE,
    &QN_AFFILIATION,
    &QN_STAMP,
    &QN_ROSTER_QUERY,
    &QN_ROSTER_ITEM,
    &QN_ROSTER_GROUP,
    &QN_VCARD_UPDATE_X,
    &QN_VCARD_UPDATE_PHOTO,
    &QN_MUC_USER_X,
    &QN_MUC_USER_ITEM,
    &QN_MUC_USER_STATUS,
    &QN_CAPS_C,
    &QN_DELAY_X,
    &QN_CHATSTATE_ACTIVE,
    &QN_CHATSTATE_COMPOSING,
    &QN_CHATSTATE_PAUSED,
};

}  // namespace

struct QNameData {
  std::atomic<uint32_t> holders = 1;
  std::string texts;
};

// An open-addressed table whose slots are filled once and never emptied, so it needs no lock.
class QNamePool {
 public:
  static QNamePool& Get() {
    static QNamePool pool;
    return pool;
  }

  const QName* Find(const QName& name) const {
    for (uint32_t attempt = 0; attempt < kSlots; ++attempt) {
      const QName* entry = slots_[Slot(name, attempt)].load(std::memory_order_acquire);
      if (!entry || *entry == name) return entry;
    }
    return nullptr;
  }

  // Keeps a copy of `name` for ever, unless the pool is full or holds an equal name already. The
  // copy keeps its texts in a record of its own, which it never lets go.
  void AddCopy(const QName& name) {
    if (Find(name)) return;
    auto entry = std::make_unique<QName>(name.ns_, name.local_);
    if (Add(entry.get())) static_cast<void>(entry.release());
  }

  // False when the pool is full or already holds an equal name. Otherwise `name` must last for
  // ever.
  bool Add(const QName* name) {
    for (uint32_t attempt = 0; attempt < kSlots; ++attempt) {
      const QName* entry = nullptr;
      if (slots_[Slot(*name, attempt)].compare_exchange_strong(entry, name)) return true;
      if (*entry == *name) return false;
    }
    return false;
  }

 private:
  static constexpr uint32_t kSlots = 512;

  QNamePool() {
    for (const QName* name : kCommonNames) Add(name);
  }

  // The step is odd, so the attempts visit every slot once.
  static uint32_t Slot(const QName& name, uint32_t attempt) {
    const uint32_t step = (name.hash_ | 0x100) >> 8;
    return (name.hash_ + attempt * step) % kSlots;
  }

  std::array<std::atomic<const QName*>, kSlots> slots_{};
};

QName::QName(bool permanent, std::string_view ns, std::string_view local)
    : ns_(ns), local_(local.substr(0, local.find('\0'))), hash_(Hash(ns_, local_)) {
  Intern(permanent);
}

QName::QName(std::string_view merged) {
  const size_t colon = merged.rfind(':');
  *this = colon == std::string_view::npos
              ? QName("", merged)
              : QName(merged.substr(0, colon), merged.substr(colon + 1));
}

QName& QName::operator=(const QName& other) {
  if (other.record_) other.AddRef();
  if (record_) Release();
  ns_ = other.ns_;
  local_ = other.local_;
  hash_ = other.hash_;
  record_ = other.record_;
  return *this;
}

std::string QName::Merged() const {
  std::string merged(ns_);
  if (!merged.empty()) merged += ':';
  return merged.append(local_);
}

int QName::Compare(const QName& other) const {
  const int order = local_.compare(other.local_);
  return order != 0 ? order : ns_.compare(other.ns_);
}

void QName::Intern(bool permanent) {
  QNamePool& pool = QNamePool::Get();
  if (permanent) pool.AddCopy(*this);
  const QName* const entry = pool.Find(*this);
  if (!entry) return CopyTexts();
  ns_ = entry->ns_;
  local_ = entry->local_;
}

void QName::CopyTexts() {
  record_ = new QNameData;
  record_->texts.reserve(ns_.size() + local_.size());
  const std::string_view texts = record_->texts.append(ns_).append(local_);
  local_ = texts.substr(ns_.size());
  ns_ = texts.substr(0, ns_.size());
}

void QName::AddRef() const { record_->holders.fetch_add(1, std::memory_order_relaxed); }

void QName::Release() const {
  if (record_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete record_;
}

}  // namespace xmpp
