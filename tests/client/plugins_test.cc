// Service discovery and gateways, with the test in the place of the server and its components.

#include <cstring>
#include <regex>

#include "base/deployment.h"
#include "client/disco_items.h"
#include "client/gateways/gateway_manager.h"
#include "client/msg_notifier.h"
#include "client/network.h"
#include "tests/client/host_test.h"
#include "tests/support/stream_splitter.h"

namespace test {
namespace {

using client::GatewayType;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

#define ITEMS "<query xmlns='http://jabber.org/protocol/disco#items'"
#define INFO "<query xmlns='http://jabber.org/protocol/disco#info'"
#define REGISTER "<query xmlns='jabber:iq:register'"

template <typename Plugin>
class PluginTest : protected WithFakeClock, public HostTest {
 protected:
  void SetUp() override {
    OnItsThread([&] { network().AddPlugin(plugin_.get()); });
    host_.LogIn(kAccount, "secret", "home", JLoginFlag::kQuickOnline);
  }
  void TearDown() override { DestroyPlugin(); }

  client::CJNetWork& network() { return *static_cast<client::CJNetWork*>(host_.network()); }
  void OnItsThread(const std::function<void()>& work) { network().thread().Invoke(work); }
  void DestroyPlugin() {
    OnItsThread([&] { network().RemovePlugin(plugin_.get()), plugin_.reset(); });
  }

  // What was sent since the last call, with single quotes and without the ids.
  std::vector<std::string> Requests() {
    static const std::regex kId(" id='alice(@example.org/home)?_[0-9]+'");
    // The first round trip lets the tasks run that are due.
    sent_ = Sent();
    for (const std::string& stanza : Sent()) sent_.push_back(stanza);
    std::vector<std::string> stanzas;
    for (const std::string& stanza : sent_) {
      stanzas.push_back(std::regex_replace(ReplaceAll(stanza, "\"", "'"), kId, ""));
    }
    return stanzas;
  }

  // Answers one of the latest Requests. `from` is its addressee, unless it is given.
  std::vector<Report> Answer(size_t index, const std::string& type, const std::string& content = "",
                             std::string from = "") {
    if (from.empty()) from = AttributeOf(sent_.at(index), "to");
    if (!from.empty()) from = " from='" + from + "'";
    return Receive("<iq type='" + type + "' id='" + AttributeOf(sent_.at(index), "id") + "'" +
                   from + ">" + content + "</iq>");
  }

  std::unique_ptr<Plugin> plugin_ = std::make_unique<Plugin>(&network());
  std::vector<std::string> sent_;
};

class DiscoveryTest : public PluginTest<client::CJDiscoItems> {
 protected:
  // The index of the query for the server's items.
  size_t AwaitItemsQuery() {
    const std::vector<std::string> sent = Requests();
    return std::find(sent.begin(), sent.end(), "<iq type='get'>" ITEMS "/></iq>") - sent.begin();
  }
  int KindOf(const char* jid) {
    return network().thread().InvokeOr(-1,
                                       [&] { return network().notifier().GetServiceKind(jid); });
  }
};

TEST_F(DiscoveryTest, EachItemIsAskedAndTheNotifierLearnsItsServices) {
  const size_t query = AwaitItemsQuery();
  Answer(query, "result", ITEMS "><item jid='evil'/></query>", "eve@example.org");
  Answer(query, "result",
         ITEMS "><item jid='news'/><item jid='sys'/><item jid='msn'/><item jid='news'/></query>");
  const auto asked = [](std::string jid) {
    return "<iq type='get' to='" + jid + "'>" INFO "/></iq>";
  };
  ASSERT_THAT(Requests(), ElementsAre(asked("news"), asked("sys"), asked("msn"), asked("news")));

  const std::string publisher = "<identity category='xnotify' type='xnotify'/>";
  Answer(0, "result", INFO "><identity category='other'/>" + publisher + "</query>");
  Answer(1, "result", INFO ">" + publisher + "</query>", "msn");
  Answer(1, "error", INFO "><identity category='sysnotify' type='sysnotify'/></query>");
  Answer(2, "result",
         INFO "><identity category='gateway'/><feature var='jabber:iq:gateway'/>" + publisher +
             "</query>");
  Answer(3, "error");
  EXPECT_THAT(Requests(), IsEmpty());
  EXPECT_EQ(KindOf("news"), 100);
  EXPECT_EQ(KindOf("sys"), 102);
  EXPECT_EQ(KindOf("msn"), 0);
}

TEST_F(DiscoveryTest, AStoppedPluginAsksNoFurther) {
  const size_t query = AwaitItemsQuery();
  OnItsThread([&] { plugin_->Stop(); });
  Answer(query, "result", ITEMS "><item jid='news'/></query>");
  EXPECT_THAT(Requests(), IsEmpty());
}

constexpr char kCheck[] = "<iq type='get' to='msn'>" INFO "/></iq>";
constexpr char kFormRequest[] = "<iq type='get' to='msn'>" REGISTER "/></iq>";
constexpr char kRemoval[] = "<iq type='set' to='msn'>" REGISTER "><remove/></query></iq>";
constexpr char kLogOut[] = "<presence type='unavailable' to='msn'/>";
constexpr char kIsRegistered[] = INFO "><feature var='jabber:iq:registered'/></query>";
constexpr char kForm[] = REGISTER "><username>al</username><password>pw</password></query>";

auto OwnStatus() { return StartsWith("<presence to='msn'><priority>0</priority>"); }

std::string Registration(const std::string& password) {
  return "<iq type='set' to='msn'>" REGISTER "><username>al</username><password>" + password +
         "</password><x xmlns='jabber:iq:gateway:register'/></query></iq>";
}

std::string Settings(const std::string& content) {
  return "<query xmlns='jabber:iq:private'><gateway-settings "
         "xmlns='http://" VORKATEL_SERVER_VENDOR_DOMAIN "/qz'" +
         (content.empty() ? "/>" : "><gateways>" + content + "</gateways></gateway-settings>") +
         "</query>";
}

std::string Setting(const std::string& jid, const std::string& auto_login) {
  return "<gateway><serviceName>" + jid + "</serviceName><autoLogin>" + auto_login +
         "</autoLogin></gateway>";
}

class GatewayTest : public PluginTest<client::CJGatewayManager>, public IJMsgObserver {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    Requests();
    plugin_->Attach(this), plugin_->Attach(this);
    EXPECT_EQ(Discover("msn", "", "msn"), 0);
    EXPECT_EQ(Events(), "1014/1");
    ASSERT_THAT(Requests(), ElementsAre(kCheck));
    msn_ = plugin_->GetGateway(GatewayType::kMsn);
  }

  void OnNotify(int event, int type, void* data) override {
    events_ += (events_.empty() ? "" : " ") + std::to_string(event) + "/" + std::to_string(type);
    if (data) events_ += "=" + std::to_string(reinterpret_cast<intptr_t>(data));
    if (event == remove_at_) plugin_->RemoveGateway(GatewayType{type});
  }
  std::string Events() {
    return network().thread().InvokeOr("", [&] { return std::exchange(events_, ""); });
  }

  int Discover(const char* jid, const char* name, const char* type) {
    return network().thread().InvokeOr(
        9, [&] { return plugin_->OnServiceDiscovered(jid, name, type); });
  }
  int KindOf(const char* jid) {
    return network().thread().InvokeOr(9, [&] { return plugin_->GetServiceKind(jid); });
  }

  // Registers "al" and logs in, without touching the settings.
  void GoOnline() {
    msn_->SetKeepSettings(false);
    EXPECT_EQ(msn_->Login("al", "pw", /*auto_login=*/true), 0);
    ASSERT_THAT(Requests(), ElementsAre(Registration("pw")));
    Answer(0, "result");
    EXPECT_THAT(Requests(), ElementsAre(OwnStatus()));
    EXPECT_EQ(msn_->SetAutoLogin(true), 1);
    EXPECT_THAT(Receive("<presence from='msn'/>"), IsEmpty()) << "the host is not told";
    EXPECT_THAT(Requests(), ElementsAre(OwnStatus()));
    EXPECT_EQ(Events(), "1000/1 1004/1");
  }

  client::IJGateway* msn_ = nullptr;
  std::string events_;
  std::atomic<int> remove_at_ = 0;
};

TEST_F(GatewayTest, GatewaysAreKnownByTypeOrElseByName) {
  EXPECT_EQ(Discover("msn", "", "msn"), 0);
  EXPECT_EQ(Discover("y", "Yahoo! Transport", "other"), 0);
  EXPECT_EQ(Discover("d", "MSN Transport", "dadev"), 0);
  EXPECT_EQ(Discover("irc", "IRC Transport", "MSN"), -1);
  EXPECT_EQ(Events(), "1014/3 1014/2");
  EXPECT_EQ(KindOf("y"), -1);
  EXPECT_EQ(KindOf("irc"), 0);

  EXPECT_EQ(plugin_->RemoveGateway(GatewayType::kYahoo), 0);
  EXPECT_EQ(plugin_->RemoveGateway(GatewayType::kYahoo), -1);
  EXPECT_EQ(plugin_->GetGateway(GatewayType::kYahoo), nullptr);
  EXPECT_EQ(Receive("<presence from='y'/><presence from='bob@msn'/>").size(), 2u);

  plugin_->Detach(this);
  Discover("y", "", "yahoo");
  plugin_->Attach(this);
  DestroyPlugin();
  EXPECT_EQ(Events(), "1013/0");
}

TEST_F(GatewayTest, AnExistingAccountIsAdoptedAndItsSettingRead) {
  Answer(0, "result", kIsRegistered);
  ASSERT_THAT(Requests(), ElementsAre(kFormRequest));
  Answer(0, "result", REGISTER "><username>eve</username><password>x</password></query>",
         "eve@msn");
  Answer(0, "result", kForm);
  ASSERT_THAT(Requests(), ElementsAre("<iq type='get'>" + Settings("") + "</iq>"));
  Answer(0, "result", Settings(Setting("msn", "true") + Setting("other", "false")));
  EXPECT_EQ(Events(), "1000/1 1011/1=1");

  client::tagJGatewayInfo info;
  std::memset(&info, 0xFF, sizeof info);
  EXPECT_EQ(msn_->GetInfo(&info), 0);
  std::string expected(520, '\0');
  expected[0] = expected[4] = 1;
  expected.replace(5, 2, "al").replace(261, 2, "pw");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&info), sizeof info), expected);
}

TEST_F(GatewayTest, AnUnknownAccountIsLookedUp) {
  Answer(0, "result", INFO "/>");
  client::tagJGatewayInfo info;
  EXPECT_EQ(msn_->GetInfo(&info), -1);
  ASSERT_THAT(Requests(), ElementsAre(kCheck));
  Answer(0, "result", kIsRegistered);
  ASSERT_THAT(Requests(), ElementsAre(kFormRequest));
  Answer(0, "result", kForm);
  EXPECT_THAT(Requests(), IsEmpty());
  EXPECT_EQ(Events(), "1000/1");

  EXPECT_EQ(msn_->Login(nullptr, "pw", /*auto_login=*/false), 0);
  EXPECT_THAT(Requests(), IsEmpty()) << "nothing differs";
  EXPECT_EQ(msn_->Login(std::string(300, 'a').c_str(), nullptr, /*auto_login=*/false), 0);
  EXPECT_EQ(msn_->GetInfo(&info), 0);
  EXPECT_EQ(info.user, std::string(254, 'a'));
}

TEST_F(GatewayTest, AChangedFlagIsSavedWithThoseOfTheOtherKeptGateways) {
  Discover("y", "", "yahoo"), Discover("d", "", "dadev");
  plugin_->GetGateway(GatewayType::kDadev)->SetKeepSettings(false);
  Requests();
  msn_->Login("al", "pw", /*auto_login=*/true);
  const std::string saved = Settings(Setting("msn", "true") + Setting("y", "false"));
  ASSERT_THAT(Requests(), ElementsAre(Registration("pw"), "<iq type='set'>" + saved + "</iq>"));
  Answer(1, "result"), Answer(0, "error");
  EXPECT_EQ(Events(), "1014/3 1014/2 1001/1");
  msn_->Login("al", "pw", /*auto_login=*/true);
  EXPECT_THAT(Requests(), ElementsAre(Registration("pw")));
}

TEST_F(GatewayTest, LogsOutAndInAgain) {
  GoOnline();
  EXPECT_EQ(KindOf("msn"), 1);
  EXPECT_EQ(msn_->SetAutoLogin(true), 2);
  EXPECT_EQ(msn_->Logoff(), 0);
  EXPECT_THAT(Requests(), ElementsAre(kLogOut));
  EXPECT_EQ(msn_->SetAutoLogin(true), -1);
  Receive("<presence from='msn' type='unavailable'/>");
  EXPECT_EQ(Events(), "1006/1");

  const auto log_in = [&](const char* form) {
    EXPECT_EQ(msn_->Login("al", "pw", /*auto_login=*/true), 0);
    ASSERT_THAT(Requests(), ElementsAre(kCheck));
    Answer(0, "result", kIsRegistered);
    ASSERT_THAT(Requests(), ElementsAre(kFormRequest));
    Answer(0, "result", form);
  };
  log_in(REGISTER "><username>al</username><password/></query>");
  EXPECT_EQ(Events(), "1005/1");
  log_in(kForm);
  EXPECT_THAT(Requests(), ElementsAre(OwnStatus()));
  Receive("<presence from='msn' type='unavailable'/>");
  EXPECT_EQ(Events(), "1000/1 1005/1");
  Receive("<presence from='msn'/><presence from='msn' type='unavailable'/>");
  EXPECT_EQ(Events(), "1016/1");
  clock_.Advance(200'000);
  EXPECT_THAT(Requests(), IsEmpty()) << "a presence stops the timer";
}

TEST_F(GatewayTest, ALoginFailsAfterTwoMinutes) {
  EXPECT_EQ(msn_->SetAutoLogin(false), 0);
  EXPECT_THAT(Requests(), ElementsAre(kCheck));
  clock_.Advance(119'000);
  EXPECT_THAT(Requests(), IsEmpty());
  clock_.Advance(2'000);
  Receive("");
  EXPECT_THAT(Requests(), ElementsAre(kLogOut));
  EXPECT_EQ(Events(), "1005/1");
}

TEST_F(GatewayTest, ANewPasswordReplacesTheRegistration) {
  GoOnline();
  msn_->Login("al", "refused", /*auto_login=*/true);
  ASSERT_THAT(Requests(), ElementsAre(kLogOut, kRemoval));
  Answer(1, "error");
  EXPECT_EQ(Events(), "1009/1");

  msn_->Login("al", "new", /*auto_login=*/true);
  ASSERT_THAT(Requests(), ElementsAre(kLogOut, kRemoval));
  Answer(1, "result");
  ASSERT_THAT(Requests(), ElementsAre(Registration("new")));
  Answer(0, "result");
  EXPECT_THAT(Requests(), ElementsAre(OwnStatus()));
  EXPECT_EQ(Events(), "1006/1 1002/1 1000/1");
}

TEST_F(GatewayTest, AnAccountIsRemovedOnceEvenIfAnObserverRemovesTheGateway) {
  GoOnline();
  msn_->RemoveAccount(), msn_->RemoveAccount();
  ASSERT_THAT(Requests(), ElementsAre(kRemoval));
  Answer(0, "error");
  msn_->RemoveAccount();
  ASSERT_THAT(Requests(), ElementsAre(kRemoval));
  remove_at_ = 1016;
  Answer(0, "result");
  EXPECT_EQ(Events(), "1003/1 1016/1=1 1002/1");
  EXPECT_EQ(plugin_->GetGateway(GatewayType::kMsn), nullptr);
}

TEST_F(GatewayTest, AContactIsTranslatedAddedAndAskedForPresence) {
  EXPECT_EQ(msn_->AddContact("bob@old", nullptr, nullptr), -1);
  GoOnline();
  EXPECT_EQ(msn_->AddContact("nobody", nullptr, nullptr), 0);
  EXPECT_EQ(msn_->AddContact("bob@old", "Bob", "Old"), 0);
  ASSERT_THAT(Requests(), ElementsAre(HasSubstr("nobody"),
                                      "<iq type='set' to='msn'><query xmlns='jabber:iq:gateway'>"
                                      "<prompt>bob@old</prompt></query></iq>"));
  Answer(0, "result", "<query xmlns='jabber:iq:gateway'><desc>Unknown</desc></query>");
  Answer(1, "result", "<query xmlns='jabber:iq:gateway'><jid>bob%old@msn</jid></query>");
  EXPECT_THAT(Requests(), ElementsAre("<iq type='set'><query xmlns='jabber:iq:roster'>"
                                      "<item name='Bob' jid='bob%old@msn'><group>Old</group></item>"
                                      "</query></iq>",
                                      "<presence to='bob%old@msn' type='subscribe'/>"));
}

TEST_F(GatewayTest, OnlyGatewaysThatAreOnlineGetUpdatesAndAFarewell) {
  GoOnline();
  Discover("y", "", "yahoo");
  Requests();
  OnItsThread([&] {
    plugin_->SendOwnStatus();
    plugin_->PublishVCard(MakeRef<CVCardOperator>().get());
  });
  EXPECT_THAT(Requests(), ElementsAre(OwnStatus(), StartsWith("<iq type='set' to='msn'><vCard")));

  host_.LogOut();
  EXPECT_EQ(ReplaceAll(server_.NextStanza(), "\"", "'"), kLogOut);
  EXPECT_EQ(server_.NextStanza(), "</stream:stream>");
  EXPECT_EQ(plugin_->GetGateway(GatewayType::kMsn), nullptr);

  Discover("msn", "", "msn");
  EXPECT_EQ(plugin_->GetGateway(GatewayType::kMsn)->Login("al", "pw", /*auto_login=*/true), -1);
}

}  // namespace
}  // namespace test
