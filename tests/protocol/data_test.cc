#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "vorkatel/vorkatel.h"

namespace {

using testing::ElementsAre;
using Privacy = TProtocolBase::ePrivacyType;

template <typename Base>
class Mortal : public Base {
 public:
  explicit Mortal(int* deaths) : deaths_(deaths) {}
  ~Mortal() override { ++*deaths_; }

 private:
  int* deaths_;
};

TEST(ProtocolInfoTest, DiesWithItsLastReferenceWhicheverThreadDropsIt) {
  int deaths = 0;
  auto* object = new Mortal<CProtocolInfo>(&deaths);
  EXPECT_EQ(object->AddRef(), 1u);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);

  std::vector<std::thread> threads(4);
  for (std::thread& thread : threads) {
    thread = std::thread([held = RefPtr<CProtocolInfo>(object)] {
      for (int i = 0; i < 20'000; ++i) RefPtr<CProtocolInfo>{held};
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(deaths, 1);
}

TEST(ProtocolInfoTest, CopiesTakeTheFieldsButNotTheCount) {
  const auto source = MakeRef<CMessageOperator>();
  const auto second_reference = source;
  source->m_surveyTopic = "lunch";
  source->m_cc = {"a", "b"};
  source->GetPicInfoVec().resize(3);
  source->m_error = CReason(404, "gone");
  EXPECT_EQ(CMessageOperator(*source).m_refCount, 0u);

  const auto target = MakeRef<CMessageOperator>();
  target->m_cc = {"x", "y", "z"};
  target->setValue("stale", "1");
  *target = *source;
  EXPECT_EQ(target->m_refCount, 1u);
  EXPECT_EQ(target->m_surveyTopic, "lunch");
  EXPECT_THAT(target->m_cc, ElementsAre("a", "b"));
  EXPECT_EQ(target->m_picInfos.size(), 3u);
  EXPECT_EQ(target->m_error.m_text, "gone");
  EXPECT_EQ(target->getValue("stale"), "");
}

TEST(RefPtrTest, KeepsExactlyOneReference) {
  int deaths = 0;
  RefPtr<CProtocolInfo> first = MakeRef<Mortal<CReason>>(&deaths);
  RefPtr<CProtocolInfo>& alias = first;
  first = alias;
  auto second = RefPtr<CProtocolInfo>::Adopt(first.Detach());
  EXPECT_FALSE(first);
  EXPECT_EQ(second->m_refCount, 1u);
  second = nullptr;
  EXPECT_EQ(deaths, 1);
}

TEST(ReasonTest, ReadsAndWritesItsCodeAsText) {
  CReason reason(-12, nullptr);
  EXPECT_EQ(reason.code(), "-12");
  for (const auto& [text, code] :
       {std::pair{"42abc", 42}, {"abc", 0}, {" -7", -7}, {"99999999999", INT32_MAX}}) {
    reason.code(text);
    EXPECT_EQ(reason.m_code, code) << text;
  }
  reason.text("why");
  EXPECT_EQ(reason.m_text, "why");
}

TEST(MessageTest, ValuesAreOverwrittenAndNeverCreatedByALookup) {
  CMessageOperator message;
  std::string value = "untouched";
  EXPECT_EQ(message.im_config(), "");
  EXPECT_FALSE(message.m_values.modify("imconfig", "x"));
  EXPECT_FALSE(message.m_values.get("imconfig", value));
  EXPECT_EQ(value, "untouched");

  message.im_config("old");
  message.im_config("<div/>");
  message.picture_url("old");
  EXPECT_TRUE(message.m_values.modify("picurl", "http://pictures"));
  EXPECT_EQ(message.getValue("imconfig"), "<div/>");
  EXPECT_EQ(message.picture_url(), "http://pictures");
  EXPECT_EQ(message.m_values.m_pairs.size(), 2u);
}

// The names of the values from -1 to `last`, each followed by a comma.
template <typename Value>
std::string Names(std::string (*name_of)(Value), int last) {
  std::string names;
  for (int value = -1; value <= last; ++value) names += name_of(static_cast<Value>(value)) + ",";
  return names;
}

template <typename Value>
std::vector<int> Values(Value (*value_of)(const std::string&), std::vector<std::string> names) {
  std::vector<int> values;
  for (const std::string& name : names) values.push_back(static_cast<int>(value_of(name)));
  return values;
}

TEST(ConverterTest, NamesEveryValueAndNoOther) {
  EXPECT_EQ(Names(CBexVoiceOperator::ConvertResultToStr, 3), ",invite,accept,deny,,");
  EXPECT_EQ(Names(CComunitryOperator::ConverComResultToStr, 3), ",invite,accept,deny,,");
  EXPECT_EQ(Names(CRoomMemberInfo::ConvertAffiliationToStr, 5),
            ",none,owner,admin,member,outcast,,");
  EXPECT_EQ(Names(CRoomMemberInfo::ConvertRoleToStr, 4), ",none,moderator,participant,visitor,,");
  EXPECT_EQ(Names(CChangeManagerOperator::IntConvertStr, 5), ",none,owner,admin,member,visitor,,");
  EXPECT_EQ(Names(CRoomCfgOperator::RoomConfigValueToStr, 7),
            ",FORM_TYPE,muc#roomconfig_roomname,muc#roomconfig_allowinvites,"
            "muc#roomconfig_maxusers,muc#roomconfig_publicroom,muc#roomconfig_persistentroom,"
            "muc#roomconfig_membersonly,,");
  EXPECT_EQ(Names(CVCardOperator::IndexTostr, 26),
            ",JABBERID,FN,NICKNAME,,x-mood,USERID,BDAY,CTRY,REGION,LOCALITY,PCODE,STREET,CELL,"
            "VOICE,URL,DESC,x-gender,x-occupation,x-interest,x-marriage,x-degree,x-stature,"
            "x-weight,x-bloodtype,,,,");
}

TEST(ConverterTest, RoomWordsIgnoreCaseAndRosterWordsDoNot) {
  EXPECT_THAT(Values(CRoomMemberInfo::ConvertStrToAffiliation, {"OWNER", "outcast", "own", ""}),
              ElementsAre(1, 4, 0, 0));
  EXPECT_THAT(Values(CRoomMemberInfo::ConvertStrToRole, {"Visitor", "owner"}), ElementsAre(3, 0));
  EXPECT_THAT(Values(CChangeManagerOperator::StrConvertInt, {"None", "VISITOR", "outcast"}),
              ElementsAre(0, 4, -1));
  EXPECT_THAT(Values(CMicroOperator::StrConvertInt, {"JOINMACRO", "chat", "leavechat", "x"}),
              ElementsAre(1, 2, 3, 0));
  EXPECT_THAT(Values(CRosterItem::SubscriptionStrToInt, {"from", "to", "both", "remove", "From"}),
              ElementsAre(1, 2, 3, 4, 0));
  EXPECT_THAT(Values(CRosterItem::AskStrToInt,
                     {"subscribe", "unsubscribe", "subscribed", "unsubscribed", "Subscribe"}),
              ElementsAre(1, 2, 3, 4, 0));
  EXPECT_THAT(Values(CRosterItem::UserStrToInt, {"qz", "space", "QZ"}), ElementsAre(1, 2, 0));
}

TEST(GroupTest, JidListsHoldNoDuplicatesAndOnlyInvitationsAnEmptyJid) {
  CInviteJoinGroupOperator invited;
  CForceAppendOperator added;
  for (const char* jid : {"a", "", "a", "A", ""}) {
    invited.AddJid(jid);
    added.AddJid(jid);
  }
  EXPECT_THAT(invited.m_jids, ElementsAre("a", "", "A"));
  EXPECT_THAT(added.m_jids, ElementsAre("a", "A"));
  EXPECT_EQ(invited.At(invited.Size() - 1), "A");
  EXPECT_EQ(added.At(added.Size()), "");
}

TEST(RosterTest, ListsShareTheirItems) {
  int deaths = 0;
  CRosterItemOperator target;
  target.add(new Mortal<CRosterItem>(&deaths));

  const auto shared = MakeRef<CRosterItem>();
  {
    CRosterItemOperator source;
    source.add(shared.get());
    source.add(*shared);
    target = source;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(shared->m_refCount, 3u);
  }
  ASSERT_EQ(target.counts(), 2u);
  EXPECT_EQ(target.m_items.front().get(), shared.get());
  EXPECT_EQ(target.m_items.back()->m_refCount, 1u);
}

TEST(PhotoTest, OwnsItsBytes) {
  const auto bytes = [](const CPhoto& p) { return std::string(p.m_data.get(), p.m_length); };
  CPhoto photo;
  EXPECT_TRUE(photo.SetData("a\0bc", 4));
  EXPECT_FALSE(photo.SetData(nullptr, 10));
  EXPECT_FALSE(photo.SetData("x", 0));
  photo.m_unchanged = false;

  CVCardOperator card;
  card.SetPhoto(photo);
  card.SetPhoto(card.m_photo);
  EXPECT_TRUE(photo.SetData(photo.m_data.get() + 2, 2));
  EXPECT_EQ(bytes(photo), "bc");
  EXPECT_EQ(bytes(CVCardOperator(card).m_photo), std::string("a\0bc", 4));
  EXPECT_FALSE(card.m_photo.m_unchanged);

  photo = CPhoto();
  EXPECT_EQ(photo.m_data, nullptr);
  EXPECT_EQ(photo.m_length, 0u);
}

TEST(StorageTest, TheFirstValueOfANameCounts) {
  CPrivateOperator storage;
  for (const char* value : {"first", "second"}) {
    CPrivateItem& item = storage.m_items.emplace_back();
    item.m_name = "key", item.m_value = value;
  }
  EXPECT_EQ(storage.Size(), 2u);
  EXPECT_EQ(storage.GetValue("key"), "first");
  EXPECT_EQ(storage.GetValue("Key"), "");
}

TEST(PrivacyTest, KeepsFourSeparateLists) {
  CPrivacyOperator lists;
  for (const char* jid : {"a", "a", "", "b"}) lists.add(jid, Privacy::kBlock);
  lists.add("c", Privacy::kAllow);
  lists.add("d", Privacy::kInvisible);
  lists.add("e", Privacy::kNone);
  lists.add("f", static_cast<Privacy>(7));
  lists.erase("b", Privacy::kBlock);
  lists.erase("c", Privacy::kBlock);
  EXPECT_THAT(lists.m_block, ElementsAre("a"));
  EXPECT_THAT(lists.m_allow, ElementsAre("c"));
  EXPECT_THAT(lists.m_invisible, ElementsAre("d"));
  EXPECT_THAT(lists.m_none, ElementsAre("e"));

  EXPECT_TRUE(lists.find("d", Privacy::kInvisible));
  EXPECT_FALSE(lists.find("d", Privacy::kAllow));
  EXPECT_EQ(lists.at(0, Privacy::kAllow), "c");
  EXPECT_EQ(lists.at(lists.count(Privacy::kAllow), Privacy::kAllow), "");
  EXPECT_EQ(lists.count(static_cast<Privacy>(7)), 0u);
}

TEST(SessionTest, TreeRefusesDuplicatesAndDiesWithItsOperator) {
  int deaths = 0;
  auto session = MakeRef<CSessionOperator>();
  EXPECT_EQ(session->GetSessionObj(), nullptr);
  SessionObj* root = session->CreateSessionObj();
  EXPECT_EQ(session->CreateSessionObj(), root);

  EXPECT_FALSE(root->AddAttr("", "v"));
  EXPECT_TRUE(root->AddAttr("codec", "old"));
  EXPECT_TRUE(root->AddAttr("codec", "new"));
  SessionAttr duplicate;
  duplicate.SetName(root->AtAttr(0)->GetName());
  duplicate.SetValue("newer");
  EXPECT_FALSE(root->AddAttr(&duplicate));
  EXPECT_TRUE(root->AddAttr(new SessionAttr));
  EXPECT_EQ(root->CountAttr(), 2u);
  EXPECT_EQ(root->AtAttr(0)->GetValue(), "new");
  EXPECT_EQ(root->AtAttr(2), nullptr);

  auto* child = new Mortal<SessionObj>(&deaths);
  EXPECT_FALSE(root->AddChild(child));
  child->SetName("audio");
  EXPECT_TRUE(root->AddChild(child));
  EXPECT_FALSE(root->AddChild(child));
  EXPECT_EQ(root->GetChild("audio"), child);
  EXPECT_EQ(root->AtChild(root->CountChild()), nullptr);

  EXPECT_EQ(child->Parent(root), nullptr);
  EXPECT_EQ(child->Parent(nullptr), nullptr);
  EXPECT_EQ(child->Parent(), root);

  session = nullptr;
  EXPECT_EQ(deaths, 1);
}

TEST(SessionTest, FileListsAreCopiedDeeply) {
  CSessionOperator session;
  CJFileItem* files = session.CreateFileItem();
  EXPECT_EQ(session.GetFileItem(), files);
  CJFileItem::Item item;
  for (const char* name : {"a", "b"}) {
    item.name = name;
    EXPECT_TRUE(files->Add(item));
  }
  const CJFileItem copy = *files;
  EXPECT_FALSE(files->Remove(2));
  EXPECT_TRUE(files->Remove(0));
  EXPECT_EQ(files->At(0)->name, "b");
  EXPECT_EQ(files->At(1), nullptr);
  EXPECT_EQ(copy.Counts(), 2u);
}

TEST(SessionTest, AddressesAndKeys) {
  CSessionOperator session;
  session.m_to = "bob@example.test";
  EXPECT_EQ(session.GetTo(), "bob@example.test/qz");
  EXPECT_EQ(session.m_to, "bob@example.test/qz");
  EXPECT_EQ(session.GetTo(), "bob@example.test/qz");

  session.m_peerJid = "eve";
  session.SetSessionType(SSessionBase::kFileTransfer);
  const SSessionBase copy = session;
  EXPECT_STREQ(copy.GetPeerJid(), "eve");
  EXPECT_EQ(copy.GetSessionType(), 1);

  EXPECT_TRUE(CJSessionId("1", "alice") == CJSessionId("1", "alice"));
  EXPECT_FALSE(CJSessionId("1", "alice") == CJSessionId("1", "bob"));
}

}  // namespace
