/*
 * Turns a pushed message into a list of XNotifyRecord, using the one of three readers that the
 * caller's kind selects. One reader takes a single element directly under the message, and the
 * other two walk the items of a pubsub event. The readers append to the list inside the operator
 * being built, and a list that stays empty becomes null, so a caller never receives an operator
 * without records.
 */
#include "client/parse/notification.h"

#include "client/constants.h"
#include "client/parse/fields.h"
#include "vorkatel/notifier.h"

namespace client {
namespace {

using xmpp::XmlElement;
using Records = std::list<XNotifyRecord>;

const XmlElement& PublishedItems(const XmlElement& message) {
  return Child(Child(message, QN_PUBSUB_EVENT_EVENT), QN_PUBSUB_EVENT_ITEMS);
}

// The end is searched from the back, so an end marker inside the content survives and only the
// last one is cut off, with whatever follows it. With a start marker but no end marker, rfind
// gives npos and the whole remainder is kept.
std::string WithoutCdataMarkers(std::string_view text) {
  if (!text.starts_with(STR_CDATA_START)) return std::string(text);
  text.remove_prefix(STR_CDATA_START.size());
  return std::string(text.substr(0, text.rfind(STR_CDATA_END)));
}

// The record's fields are reused here: m_priority carries the action link, m_tags the action, m_id
// the type and m_time the expiry. A consumer has to know the kind before it interprets them.
void ReadSystemMessage(const XmlElement& message, Records& records) {
  const XmlElement* x = message.FirstNamed(QN_SYSMSG_X);
  if (!x) return;
  records.push_back({
      .m_user = message.Attr(xmpp::QN_FROM),
      .m_time = x->Attr(QN_EXPIRE),
      .m_priority = x->Attr(QN_ACTIONLINK),
      .m_tags = x->Attr(xmpp::QN_ACTION),
      .m_content = x->BodyText(),
      .m_id = x->Attr(xmpp::QN_TYPE),
  });
}

void ReadPublished(const XmlElement& message, Records& records) {
  for (const XmlElement& item : PublishedItems(message).Elements(QN_PUBSUB_EVENT_ITEM)) {
    const XmlElement* entry = Child(item, QN_NOTIFY_XNOTIFY).FirstNamed(QN_NOTIFY_MESSAGE);
    if (!entry) continue;
    // Designated initialisers have to follow the order in which XNotifyRecord declares its fields,
    // so a field cannot be moved freely in this list.
    records.push_back({
        .m_group = entry->TextNamed(QN_NOTIFY_GROUP),
        .m_user = entry->TextNamed(QN_NOTIFY_USER),
        .m_time = entry->TextNamed(QN_NOTIFY_TIME),
        .m_priority = entry->TextNamed(QN_NOTIFY_PRIORITY),
        .m_tags = entry->TextNamed(QN_NOTIFY_TAGS),
        .m_content = entry->TextNamed(QN_NOTIFY_CONTENT),
        .m_media = entry->TextNamed(QN_NOTIFY_MEDIA),
        .m_id = entry->TextNamed(QN_NOTIFY_ID),
    });
  }
}

void ReadSystemNotifications(const XmlElement& message, Records& records) {
  for (const XmlElement& item : PublishedItems(message).Elements(QN_PUBSUB_EVENT_ITEM)) {
    const XmlElement* entry = Child(item, QN_SYSNOTIFY_SYSNOTIFY).FirstNamed(QN_SYSNOTIFY_MESSAGE);
    if (!entry) continue;
    // The user is the sender of the message, not something named in the entry, so all records of
    // one message share it.
    records.push_back({
        .m_user = message.Attr(xmpp::QN_FROM),
        .m_time = entry->TextNamed(QN_SYSNOTIFY_TIME),
        .m_priority = entry->TextNamed(QN_SYSNOTIFY_PRIORITY),
        .m_content = WithoutCdataMarkers(entry->TextNamed(QN_SYSNOTIFY_CONTENT)),
        .m_id = entry->TextNamed(QN_SYSNOTIFY_ID),
    });
  }
}

}  // namespace

RefPtr<CXNotifyOperator> ParseNotifications(const XmlElement& message, int kind) {
  auto notifications = MakeRef<CXNotifyOperator>();
  Records& records = notifications->m_items;
  // A kind that equals none of the three runs no reader and ends as null.
  if (kind == JNotification::kSystemMessage) ReadSystemMessage(message, records);
  if (kind == JNotification::kPublished) ReadPublished(message, records);
  if (kind == JNotification::kSystemNotification) ReadSystemNotifications(message, records);
  return records.empty() ? nullptr : notifications;
}

}  // namespace client
