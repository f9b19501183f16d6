// The engine by itself, and SASL.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/login_script.h"
#include "tests/support/stream_splitter.h"
#include "xmpp/constants.h"
#include "xmpp/pre_xmpp_auth.h"
#include "xmpp/sasl_mechanisms.h"
#include "xmpp/xmpp_engine.h"

namespace xmpp {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Error = XmppEngine::Error;
using State = XmppEngine::State;

std::string Repeat(std::string_view text, int count) {
  std::string repeated;
  while (count-- > 0) repeated += text;
  return repeated;
}

// The wrapper gives the text the namespace that stanzas have in a client's stream. The result is a
// copy, because the parsed tree is destroyed at the end of the statement.
XmlElement Stanza(const std::string& text) {
  return *XmlElement::ForStr("<s xmlns='jabber:client'>" + text + "</s>")->FirstElement();
}

// An engine, and a record of all that it does to the outside.
struct Rig : XmppOutputHandler, XmppSessionHandler {
  Rig() {
    const Jid user("alice@example.org");
    engine->SetOutputHandler(this);
    engine->SetSessionHandler(this);
    engine->SetUser(user);
    // This handler refuses PLAIN on a stream without encryption, so a log-in has to pass through
    // StartTls first.
    engine->SetSaslHandler(
        std::make_unique<PlainSaslHandler>(user, base::CryptString("pw"), /*allow_plain=*/false));
  }
  virtual ~Rig() = default;

  // The bytes are kept twice: in `events` for the test to compare and in `unanswered` for Play to
  // answer. One call makes one event, so a test can also tell how the output was divided into
  // writes.
  void WriteOutput(std::string_view bytes) override {
    events.emplace_back(bytes);
    unanswered += bytes;
  }
  void StartTls(const std::string& domain) override { events.push_back("tls " + domain); }
  void CloseConnection() override { events.emplace_back("close"); }
  void OnStateChange(State state) override {
    events.push_back("state " + std::to_string(static_cast<int>(state)));
    // The engine is then destroyed within its own callback, while its method is still on the
    // stack.
    if (state == State::kClosed && destroy_when_closed) engine.reset();
  }

  // Answers the engine until it has no more to say, `chunk` bytes at a time.
  void Play(const test::LoginScript& script = {}, size_t chunk = 1000) {
    engine->Connect();
    test::LoginPlayer player(script);
    // `unanswered` is emptied before it is answered, so what the engine writes meanwhile is
    // collected for the next pass. StartTls is only noted, and the bytes stay plain throughout. A
    // piece without an answer feeds nothing, and the loop ends once the engine falls silent.
    while (!unanswered.empty()) {
      for (const std::string& piece : test::StreamSplitter().Feed(std::exchange(unanswered, {}))) {
        const std::string answer = player.Answer(piece).value_or("");
        for (size_t at = 0; at < answer.size(); at += chunk) {
          engine->HandleInput(std::string_view(answer).substr(at, chunk));
        }
      }
    }
  }

  void LogIn() {
    Play();
    // A failed assertion leaves only this method and not the test that called it. On success the
    // record is cleared, so tests see just what follows the log-in.
    ASSERT_EQ(engine->GetState(), State::kOpen);
    events.clear();
  }

  std::unique_ptr<XmppEngine> engine = XmppEngine::Create();
  std::vector<std::string> events;
  std::string unanswered;
  bool destroy_when_closed = false;
};

struct Handler final : XmppStanzaHandler {
  explicit Handler(std::function<bool(const XmlElement&)> handle) : handle(std::move(handle)) {}
  bool HandleStanza(const XmlElement& stanza) override { return handle(stanza); }
  // Can be replaced after the handler was added, which lets a handler refer to itself.
  std::function<bool(const XmlElement&)> handle;
};

class EngineTest : public ::testing::Test, public Rig {
 protected:
  // Notes its name whenever it is asked.
  Handler* Add(const char* name, HandlerLevel level, bool takes) {
    handlers_.push_back(std::make_unique<Handler>([=, this](const XmlElement& stanza) {
      // A stanza without an id leaves the name alone: "got" stays "got", and with the id 7 it
      // becomes "got7".
      events.push_back(name + stanza.Attr(QN_ID));
      return takes;
    }));
    engine->AddStanzaHandler(handlers_.back().get(), level);
    return handlers_.back().get();
  }

  std::vector<std::unique_ptr<Handler>> handlers_;
};

TEST_F(EngineTest, LogInIsTheSameHoweverItsInputIsCut) {
  test::LoginScript script;
  // The resource holds a character of three bytes and an entity, so small chunks cut through the
  // middle of both.
  script.bind = test::ReplaceAll(script.bind, "$JID", "alice@example.org/\xE4\xB8\xAD&amp;");
  Play(script);
  ASSERT_EQ(events.back(), "state 3");
  // Chunks go from single bytes to 99. Each run must not only reach the same state but write the
  // same bytes in the same portions.
  for (size_t chunk = 1; chunk < 100; ++chunk) {
    Rig cut;
    cut.Play(script, chunk);
    ASSERT_EQ(cut.events, events) << chunk;
    ASSERT_EQ(cut.engine->FullJid().Resource(), "\xE4\xB8\xAD&");
  }
}

TEST_F(EngineTest, HeaderNamesTheTlsServerAndNoLanguageByDefault) {
  engine->SetTlsServer("front.example.net", "example.net");
  Play();
  EXPECT_EQ(events[0], R"(<stream:stream to="front.example.net" xml:lang="*" version="1.0" )"
                       R"(xmlns:stream="http://etherx.jabber.org/streams" xmlns="jabber:client">)"
                       "\r\n");
  // The stream is addressed to the first name, while the second is the one passed to StartTls. The
  // header, a change of state and the request for TLS are events 0 to 2.
  EXPECT_EQ(events[3], "tls example.net");
  EXPECT_TRUE(engine->IsEncrypted());
  EXPECT_FALSE(engine->GetUseTls());
}

TEST_F(EngineTest, LogInIgnoresWhatIsInjectedBehindProceedAndStrayStanzas) {
  Add("seen", HandlerLevel::kPeek, false);
  test::LoginScript script;
  // These bytes follow the agreement to TLS in the same input, so they came without encryption and
  // must be dropped. Read as part of the stream, they would end the log-in with an error.
  script.starttls += "<stream:error/></not-xml>";
  const std::string strays =
      "<message id='$ID'/><iq id='other' type='error'/><iq id='$ID' type='set'/>";
  // A message with the right id, an iq with a wrong one, and a request with the right id where a
  // result is due: none may pass for the answer. The handler must not hear of them either, since
  // the session does not exist yet.
  script.bind = strays + script.bind;
  script.session = strays + script.session;
  Play(script);
  EXPECT_EQ(events.back(), "state 3");
  EXPECT_THAT(events, ::testing::Each(::testing::Not(StartsWith("seen"))));
}

TEST_F(EngineTest, StanzasSentDuringTheLogInFollowTheSession) {
  engine->SendStanza(Stanza("<message id='a'/>"));
  engine->Connect();
  engine->SendStanza(Stanza("<message id='b'/>"));
  // Raw text is not held back for later as stanzas are, so it is refused until the log-in is
  // complete.
  EXPECT_EQ(engine->SendRaw("<raw/>"), XmppResult::kBadState);
  // The header from the Connect above is still unanswered, and Play starts with that. Its own
  // Connect must change nothing.
  Play();
  // Both stanzas leave in a single write, in the order in which they were sent, after the request
  // for the session and before the open state is reported.
  EXPECT_THAT(
      std::vector(events.end() - 3, events.end()),
      ElementsAre(HasSubstr("<session"), R"(<message id="a"/><message id="b"/>)", "state 3"));
}

TEST_F(EngineTest, OperationsAreRefusedInTheWrongState) {
  EXPECT_EQ(engine->HandleInput("x"), XmppResult::kBadState);
  LogIn();
  const XmlElement iq = Stanza("<iq type='get' id='1'/>");
  // What shapes the log-in can be set only before it begins.
  EXPECT_THAT((std::vector{engine->Connect(), engine->SetUser(JID_EMPTY), engine->SetUseTls(true),
                           engine->SetOutputHandler(nullptr), engine->SetSessionHandler(nullptr),
                           engine->SetSaslHandler(nullptr), engine->SetTlsServer("", ""),
                           engine->SetRequestedResource("")}),
              ::testing::Each(XmppResult::kBadState));
  engine->Disconnect();
  EXPECT_THAT((std::vector{engine->HandleInput("x"), engine->SendStanza(iq), engine->SendRaw("x"),
                           engine->SendStanzaError(iq, StanzaError::kGone, ""),
                           engine->SendIq(iq, nullptr, nullptr),
                           engine->AddStanzaHandler(nullptr, HandlerLevel::kAll)}),
              ::testing::Each(XmppResult::kBadState));
  // Ending twice is no failure. A socket code that comes after the end neither becomes the error
  // of the engine nor adds an event.
  EXPECT_EQ(engine->Disconnect(), XmppResult::kOk);
  EXPECT_EQ(engine->ConnectionClosed(10054), XmppResult::kOk);
  EXPECT_EQ(engine->GetError(nullptr), Error::kNone);
  EXPECT_THAT(events, ElementsAre("</stream:stream>", "close", "state 4"));
}

TEST_F(EngineTest, ASocketErrorBecomesTheSubcode) {
  // The engine has not even been connected, and still it closes and keeps the code.
  engine->ConnectionClosed(10054);
  int subcode = 0;
  EXPECT_EQ(engine->GetError(&subcode), Error::kSocket);
  EXPECT_EQ(subcode, 10054);
  EXPECT_THAT(events, ElementsAre("close", "state 4"));
}

TEST_F(EngineTest, NestedCallsShareOneWriteAndMayEndTheEngine) {
  LogIn();
  Handler echo([this](const XmlElement& stanza) {
    engine->SendStanza(stanza);
    if (stanza.Name() == QN_PRESENCE) engine->Disconnect();
    return true;
  });
  engine->AddStanzaHandler(&echo, HandlerLevel::kAll);
  destroy_when_closed = true;
  // Both echoes are sent while this input is being handled, and they are gathered into one write.
  engine->HandleInput("<message/> <iq/>");
  // The handler disconnects at the presence. Its echo and the end tag share a write, the message
  // behind it is not handled any more, and the engine is destroyed before HandleInput returns, so
  // that call must not touch it afterwards.
  engine->HandleInput("<presence/><message/>");
  EXPECT_THAT(events,
              ElementsAre("<message/><iq/>", "<presence/></stream:stream>", "close", "state 4"));
}

TEST_F(EngineTest, HandlersAreAskedByLevelThenByAge) {
  LogIn();
  Add("all", HandlerLevel::kAll, true);
  Handler* taker = Add("taker", HandlerLevel::kSender, true);
  // The same handler at a second level. One removal below takes it from both, so the next finds
  // nothing.
  engine->AddStanzaHandler(taker, HandlerLevel::kType);
  Add("later", HandlerLevel::kSender, false);
  Add("single", HandlerLevel::kSingle, false);
  Add("peek", HandlerLevel::kPeek, true);
  Add("never", HandlerLevel::kNone, true);
  engine->HandleInput("<iq/>");
  EXPECT_EQ(engine->RemoveStanzaHandler(taker), XmppResult::kOk);
  EXPECT_EQ(engine->RemoveStanzaHandler(taker), XmppResult::kBadArgument);
  engine->HandleInput("<iq/>");
  // The first request stops at the taker; the second gets as far as "all", which was added first
  // but stands at the last level. A peeking handler comes before the others and cannot take a
  // stanza even by returning true, and one at kNone is not asked at all.
  EXPECT_THAT(events, ElementsAre("peek", "single", "taker", "peek", "single", "later", "all"));
}

TEST_F(EngineTest, HandlersMayComeAndGoDuringADispatch) {
  LogIn();
  Handler* leaver = Add("", HandlerLevel::kType, false);
  Add("next", HandlerLevel::kType, false);
  Handler* victim = Add("victim", HandlerLevel::kType, true);
  // This replaces the function that notes the name, so the leaver itself leaves no event.
  leaver->handle = [&](const XmlElement&) {
    engine->RemoveStanzaHandler(leaver);
    engine->RemoveStanzaHandler(victim);
    Add("new", HandlerLevel::kAll, true);
    return false;
  };
  engine->HandleInput("<message/>");
  // A handler that removes itself does not make the engine skip the next. The victim is not asked,
  // although its turn was still to come, and the new one, added at a later level, joins the same
  // round.
  EXPECT_THAT(events, ElementsAre("next", "new"));
}

TEST_F(EngineTest, OnlyUnclaimedRequestsAreAnsweredAndTheirEchoIsHarmless) {
  LogIn();
  engine->HandleInput("<message/><presence/><iq type='result'/><iq type='error'/>");
  // The answer goes back to the sender: `from` becomes `to`, the old `to` is dropped, and the
  // content is repeated ahead of the error. Text that looks like markup has to be escaped again,
  // or it would come back as elements.
  engine->HandleInput(
      "<iq from='m@h' to='me' id='7' "
      "type='get'>t<status>&lt;![CDATA[]]&gt;&lt;evil/&gt;</status></iq>");
  // An iq without a type is answered too, with no id or address to copy.
  engine->HandleInput("<iq/>");
  const std::string refusal = R"(<error code="501" type="cancel"><feature-not-implemented )"
                              R"(xmlns="urn:ietf:params:xml:ns:xmpp-stanzas"/></error></iq>)";
  EXPECT_THAT(events, ElementsAre(R"(<iq type="error" to="m@h" id="7">t)"
                                  "<status>&lt;![CDATA[]]&gt;&lt;evil/&gt;</status>" +
                                      refusal,
                                  R"(<iq type="error">)" + refusal));
}

TEST_F(EngineTest, NoRequestDrawsAnOversizedAnswer) {
  LogIn();
  // In text each of these is written back as the four bytes "&gt;", so half the limit swells to
  // twice the limit.
  const std::string swelling(kMaxEchoBytes / 2, '>');
  engine->HandleInput("<iq type='get' id='" + swelling + "'/>");
  engine->HandleInput("<iq type='get' id='1'><q>" + swelling + "</q></iq>");
  // Each short name is written with the long prefix of its namespace.
  const std::string prefix(200, 'p');
  std::string prefixed = "<iq type='get' id='2' xmlns:" + prefix + "='u'";
  for (int i = 0; i < 200; ++i) prefixed += " " + prefix + ":a" + std::to_string(i) + "=''";
  engine->HandleInput(prefixed + "/>");
  // Only the second request is answered, and without its content, which alone was too large. Where
  // the id or the attributes are too large there is no answer at all.
  EXPECT_THAT(events, ElementsAre(testing::StartsWith(R"(<iq type="error" id="1"><error )")));
}

TEST(StanzaErrorTest, EachCodeHasItsConditionTypeAndLegacyCode) {
  std::string all;
  for (int code = 0; code <= 20; ++code) {
    const XmlElement answer = MakeStanzaError(XmlElement(QN_IQ), StanzaError{code}, "");
    const XmlElement& error = *answer.FirstNamed(QN_ERROR);
    all += std::string(error.FirstElementName().LocalPart()) + ' ' + error.Attr(QN_TYPE) + ' ' +
           error.Attr(QN_CODE) + ", ";
  }
  EXPECT_EQ(all,
            "bad-request modify 400, conflict cancel 409, feature-not-implemented cancel 501, "
            "forbidden auth 403, gone modify 302, internal-server-error wait 500, "
            "item-not-found cancel 404, jid-malformed modify 400, not-acceptable cancel 406, "
            "not-allowed cancel 405, payment-required auth 402, recipient-unavailable wait 404, "
            "redirect modify 302, registration-required auth 407, "
            "remote-server-not-found cancel 404, remote-server-timeout wait 502, "
            "resource-constraint wait 500, service-unavailable cancel 503, "
            "subscription-required auth 407, undefined-condition wait 500, "
            "unexpected-request wait 400, ");
  // The codes end at 20, so 21 has no condition. The answer then lacks the error element but still
  // carries the text.
  EXPECT_EQ(MakeStanzaError(XmlElement(QName("m")), StanzaError{21}, "why").Str(),
            R"(<m type="error"><text xmlns="urn:ietf:params:xml:ns:xmpp-stanzas">why</text></m>)");
}

TEST_F(EngineTest, ATrackedRequestIsAnsweredOnceAndOnlyByItsAddressee) {
  struct Asker final : IqResponseHandler {
    void IqResponse(const IqResponseEntry* cookie, const XmlElement&) override {
      answered.push_back(cookie);
    }
    std::vector<const IqResponseEntry*> answered;
  } asker;
  LogIn();
  // A tracked request needs an id, the type get or set, and the name iq. Each of these fails one
  // of the three, in that order.
  for (const char* bad :
       {"<iq type='get'/>", "<iq type='result' id='a'/>", "<m type='get' id='a'/>"}) {
    EXPECT_EQ(engine->SendIq(Stanza(bad), &asker, nullptr), XmppResult::kBadArgument);
  }
  const IqResponseEntry* kept = nullptr;
  const IqResponseEntry* withdrawn = nullptr;
  engine->SendIq(Stanza("<iq type='get' to='h' id='a'/>"), &asker, &kept);
  engine->SendIq(Stanza("<iq type='set' id='b'/>"), &asker, &withdrawn);
  EXPECT_EQ(std::exchange(events, {}).size(), 2u);
  IqResponseHandler* handler = nullptr;
  // Withdrawing a request hands its handler back, and a late answer is then a stanza like any
  // other.
  EXPECT_EQ(engine->RemoveIqHandler(withdrawn, &handler), XmppResult::kOk);
  EXPECT_EQ(handler, &asker);

  Add("passed ", HandlerLevel::kAll, true);
  // None of these answers a tracked request: b was withdrawn, the result for a comes from someone
  // other than its addressee h, and the last is a request itself. All three go on to the ordinary
  // handler.
  engine->HandleInput(
      "<iq type='result' id='b'/><iq type='result' id='a' from='other'/>"
      "<iq type='get' id='a' from='h'/>");
  EXPECT_THAT(asker.answered, IsEmpty());
  // An error is an answer too. It uses up the entry, so the result behind it is passed on like a
  // stranger's, and `kept` can no longer be removed.
  engine->HandleInput("<iq type='error' id='a' from='h'/><iq type='result' id='a' from='h'/>");
  EXPECT_THAT(asker.answered, ElementsAre(kept));
  EXPECT_THAT(events, ElementsAre("passed b", "passed a", "passed a", "passed a"));
  EXPECT_EQ(engine->RemoveIqHandler(kept, nullptr), XmppResult::kBadArgument);
}

TEST_F(EngineTest, AStanzaSplitInsideATagIsDeliveredWithoutFurtherInput) {
  LogIn();
  Add("got", HandlerLevel::kAll, true);
  // The last piece is the single byte that completes the tag, and no more input follows that could
  // push the stanza through.
  for (const char* piece : {"<message a='a rather long first piece of one tag", "'/", ">"}) {
    engine->HandleInput(piece);
  }
  EXPECT_THAT(events, ElementsAre("got"));
}

// Quoted values, comments, CDATA sections and instructions may hold what ends a tag elsewhere, and
// yet a stanza that comes byte by byte is delivered with its last byte and no sooner.
TEST_F(EngineTest, EachStanzaIsDeliveredWithItsLastByte) {
  LogIn();
  Add("got", HandlerLevel::kAll, true);
  const std::string kStanzas[] = {
      R"(<message id='1' a='>"/>' b="'>'/>"/>)",
      "<message id='2'><!-- <a b='> -> --><!----><b/></message>",
      "<message id='3'><body><![CDATA[<a b='>]] ]>]]]></body></message>",
      "<message id='4'><?pi a='?' > ?></message>",
      "<message id='5'><body>&lt;&#x3e;&amp;a>b&#62;</body></message>",
      "\r\n <message id='6'/>",
  };
  std::vector<std::string> expected;
  for (const std::string& stanza : kStanzas) {
    // Stops one byte short of the end. Comparing after every byte catches a stanza that comes too
    // soon, for example at the quoted "/>" in the first one.
    for (size_t at = 0; at + 1 < stanza.size(); ++at) {
      engine->HandleInput(stanza.substr(at, 1));
      ASSERT_EQ(events, expected) << stanza << " up to " << at;
    }
    engine->HandleInput(stanza.substr(stanza.size() - 1));
    expected.push_back("got" + test::AttributeOf(stanza, "id"));
    ASSERT_EQ(events, expected);
  }
  EXPECT_EQ(engine->GetError(nullptr), Error::kNone);
}

TEST_F(EngineTest, ATooDeepStanzaIsDroppedAndTheStreamGoesOn) {
  LogIn();
  Add("got ", HandlerLevel::kAll, true);
  for (const int depth : {128, 129, 50'000, 2}) {
    std::string stanza = "<message id='" + std::to_string(depth) + "'>";
    // The message itself is the first level, so a depth of 128 means 127 elements inside it, and
    // that still passes. The <after/> behind them checks that a stanza which is too deep is
    // skipped up to its own end tag and not just to where it becomes shallow again.
    for (int i = 1; i < depth; ++i) stanza += "<a>";
    for (int i = 1; i < depth; ++i) stanza += "</a>";
    engine->HandleInput(stanza + "<after/></message>");
  }
  EXPECT_THAT(events, ElementsAre("got 128", "got 2"));
}

// A tree takes some hundred bytes for each element, attribute or text node, which a few bytes can
// make, and each name keeps a copy of its namespace, which one declaration can make long. Any
// stranger can have a stanza delivered, so one whose tree would outgrow it is dropped as one nested
// too deeply is; stanzas as large of everyday shapes are not.
TEST_F(EngineTest, AStanzaWhoseTreeWouldOutgrowItIsDroppedAndTheStreamGoesOn) {
  LogIn();
  Add("got ", HandlerLevel::kAll, true);
  const std::string long_namespace = " xmlns:p='urn:" + std::string(1000, 'n') + "'";
  const struct {
    const char* id;
    std::string piece;
    std::string declared = "";
  } kStanzas[] = {
      {"empty", "<a/>"},
      {"texts", "x<a/>"},
      {"attributes", "<a b='' c=''/>"},
      {"elements named in a long namespace", "<p:a>0123456789</p:a>", long_namespace},
      {"attributes named in a long namespace", "<a p:b='0123456789'/>", long_namespace},
      {"roster",
       "<item jid='u1@example.org' name='U 1' subscription='both'><group>G</group></item>"},
      {"form", "<field var='f'><value>1</value></field>"},
      {"body", "<body>See you at eight, then.</body>"},
  };
  for (const auto& stanza : kStanzas) {
    // Each stanza grows to about 3 MiB, well below the 16 MiB that one may have, so it is the tree
    // that decides. They are results, which draw no answer when nobody takes them.
    std::string text =
        "<iq type='result' id='" + std::string(stanza.id) + "'" + stanza.declared + ">";
    while (text.size() < (3 << 20)) text += stanza.piece;
    text += "</iq>";
    for (size_t at = 0; at < text.size(); at += 4096) engine->HandleInput(text.substr(at, 4096));
  }
  engine->HandleInput("<message id='after'/>");
  // The first five shapes vanish without any event, and the stream goes on behind them.
  EXPECT_THAT(events, ElementsAre("got roster", "got form", "got body", "got after"));
}

// The header is bounded as a stanza is, and since the stream cannot go on without it, one whose
// tree would outgrow it ends the stream.
// The parser reads the root's tag once more for each new document that it begins, every so many
// names, so a long name there would cost its length again each time.
TEST_F(EngineTest, AHeaderWhoseTreeWouldOutgrowItOrWhoseNameIsBeyondAnyNeedEndsTheStream) {
  std::string named = " xmlns:p='urn:" + std::string(1000, 'n') + "'";
  // This puts more than 20,000 attributes into 256 KiB. With a copy of the namespace of over 1000
  // bytes for each, the tree would take more than 20 MB.
  for (int i = 0; named.size() < (256 << 10); ++i) named += " p:a" + std::to_string(i) + "=''";
  // The second header is a proper one but for this length: the prefix is declared and stands for
  // the right namespace.
  const std::string prefix(2000, 'p');
  const std::string headers[] = {
      test::ReplaceAll(test::LoginScript().header, " id='s1'", named + " id='s1'"),
      test::ReplaceAll(test::LoginScript().header, "<stream:stream",
                       "<" + prefix + ":stream xmlns:" + prefix + "='" + NS_STREAM + "'"),
  };
  for (const std::string& header : headers) {
    SCOPED_TRACE(header.substr(0, 100));
    test::LoginScript script;
    script.header = header;
    Rig rig;
    rig.Play(script);
    // The header already ends the stream, so the engine writes nothing after its own, not even the
    // request for TLS.
    EXPECT_EQ(rig.engine->GetError(nullptr), Error::kXml);
    EXPECT_THAT(rig.events,
                ElementsAre(StartsWith("<stream:stream"), "state 2", "close", "state 4"));
  }
}

// The parser keeps some hundred bytes for each open element, and for each namespace declared: the
// few bytes of a tag that opens another level, or of a declaration, would otherwise cost fifty
// times as much, up to the whole 16 MiB of a stanza.
TEST_F(EngineTest, AStanzaNestedOrDeclaringBeyondAnyNeedEndsTheStream) {
  const auto declarations = [](int count, const char* element) {
    std::string text = "<" + std::string(element);
    for (int i = 0; i < count; ++i) text += " xmlns:p" + std::to_string(i) + "='n'";
    return text + ">";
  };
  // All three stay below 16 MiB, so it is not their size that ends the stream. The first opens
  // about 1.4 million levels. The others declare 262,145 and 8 * 32,769 = 262,152 namespaces, both
  // just above 256 * 1024, so the declarations of all open elements have to be counted together.
  const struct {
    const char* name;
    std::string opened;
  } kCases[] = {
      {"nested", Repeat("<a>", (4 << 20) / 3)},
      {"declared on one element", declarations(256 * 1024 + 1, "a")},
      {"declared all the way down", Repeat(declarations(8, "a"), 32 * 1024 + 1)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.LogIn();
    // Nothing is closed again, so all levels and declarations are still in force at the end.
    const std::string opened = "<message>" + c.opened;
    for (size_t at = 0; at < opened.size(); at += 4096) {
      rig.engine->HandleInput(opened.substr(at, 4096));
    }
    // Comes after the end of the stream and must not add an event.
    rig.engine->HandleInput("<message/>");
    EXPECT_THAT(rig.events, ElementsAre("close", "state 4"));
    EXPECT_EQ(rig.engine->GetError(nullptr), Error::kXml);
  }
}

TEST_F(EngineTest, OnlyASingleStanzaOver16MiBEndsTheStream) {
  constexpr size_t kLimit = 16 << 20;
  const auto message_of = [](size_t size) {
    // The two tags take 9 + 10 = 19 bytes, so `size` is that of the whole stanza. It must be at
    // least 19, or the subtraction would wrap around.
    return "<message>" + std::string(size - 19, 'x') + "</message>";
  };
  LogIn();
  Add("got", HandlerLevel::kAll, true);
  engine->HandleInput(message_of(kLimit));
  // White space between stanzas counts towards none of them, so even more than the limit does no
  // harm.
  engine->HandleInput(std::string(kLimit + 1, ' '));
  engine->HandleInput(message_of(100));
  // One byte more than the first message, which was delivered.
  engine->HandleInput(message_of(kLimit + 1));
  EXPECT_THAT(events, ElementsAre("got", "got", "close", "state 4"));
  EXPECT_EQ(engine->GetError(nullptr), Error::kXml);
}

// Expat keeps each name that its document has shown, and any stranger can send new ones, so now
// and then the parser begins a new document for expat between two stanzas. The stream reads the
// same, with the namespaces of its header, to its end.
TEST_F(EngineTest, AStreamOfEverNewNamesReadsTheSameInEachNewDocument) {
  LogIn();
  std::vector<std::string> read;
  // The declaration of p counts as the first attribute, so the second is the one with the new
  // name. Stanza 7 gives "jabber:client:message 7 jabber:client:x7 urn:p:a7".
  Handler reader([&read](const XmlElement& stanza) {
    const XmlElement& child = *stanza.FirstElement();
    read.push_back(stanza.Name().Merged() + ' ' + stanza.Attr(QN_ID) + ' ' + child.Name().Merged() +
                   ' ' + child.FirstAttr()->NextAttr()->Name().Merged());
    return true;
  });
  engine->AddStanzaHandler(&reader, HandlerLevel::kAll);
  std::string stream;
  std::vector<std::string> sent;
  // Each stanza brings two new names, 80,000 in all. The stream is then fed in pieces of 1000
  // bytes that cut stanzas anywhere, while a new document may begin only between two of them.
  for (int i = 0; i < 40'000; ++i) {
    const std::string n = std::to_string(i);
    stream += "<message id='" + n + "'><x" + n + " xmlns:p='urn:p' p:a" + n + "=''/></message>";
    sent.push_back("jabber:client:message " + n + " jabber:client:x" + n + " urn:p:a" + n);
  }
  for (size_t at = 0; at < stream.size(); at += 1000) engine->HandleInput(stream.substr(at, 1000));
  ASSERT_EQ(read.size(), sent.size());
  // Compared one by one, so that a failure prints a single entry and not all 40,000.
  for (size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(read[i], sent[i]);
  // The end tag still has to match the header, which came long before the current document. If it
  // did not, the error would be kXml.
  engine->HandleInput("</stream:stream>");
  EXPECT_EQ(engine->GetError(nullptr), Error::kDocumentClosed);
}

TEST(SaslTest, HandlersChooseOnlyWhatTheyShould) {
  const Jid user("alice@host");
  PlainSaslHandler plain(user, {}, /*allow_plain=*/false);
  SsoSaslHandler sso(user, {}, /*allow_plain=*/false);
  XmppAuth cookie;
  // The choice follows the preference of the handler and not the order of the offer: the token
  // wins over the cookie although it is offered later. An empty choice means that nothing offered
  // will do, which for the first two handlers includes their own mechanism on a stream without
  // encryption.
  const struct {
    SaslHandler* handler;
    std::vector<std::string> offered;
    bool encrypted;
    const char* choice;
  } kCases[] = {
      {&plain, {"TAMU-SSO", "PLAIN"}, true, "PLAIN"},
      {&plain, {"PLAIN"}, false, ""},
      {&sso, {"PLAIN"}, true, ""},
      {&sso, {"TAMU-SSO"}, false, ""},
      {&cookie, {"PLAIN", "X-DADEV-COOKIE", "X-DADEV-TOKEN"}, false, "X-DADEV-TOKEN"},
      {&cookie, {"PLAIN", "X-DADEV-COOKIE"}, false, "X-DADEV-COOKIE"},
      {&cookie, {"TAMU-SSO", "PLAIN"}, false, "PLAIN"},
      {&cookie, {"TAMU-SSO"}, true, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.handler->ChooseBestSaslMechanism(c.offered, c.encrypted), c.choice);
  }
  // Null stands for a mechanism that the handler does not make.
  EXPECT_EQ(plain.CreateSaslMechanism("TAMU-SSO"), nullptr);
  EXPECT_EQ(cookie.CreateSaslMechanism("X-DADEV-COOKIE"), nullptr);
  EXPECT_EQ(cookie.CreateSaslMechanism("PLAIN")->StartSaslAuth()->BodyText(), "AAA=");

  // The outcome of one attempt leaves a mechanism as it was.
  const auto mechanism = plain.CreateSaslMechanism("PLAIN");
  mechanism->HandleSaslFailure(XmlElement(QN_SASL_FAILURE));
  mechanism->HandleSaslSuccess(XmlElement(QN_SASL_SUCCESS));
  EXPECT_EQ(mechanism->StartSaslAuth()->BodyText(), "AGFsaWNlAA==");
}

TEST(SaslTest, AHandlerOrMechanismThatGivesNothingFailsTheLogIn) {
  // Starts the way its base class does, with an auth element that names no mechanism and has no
  // text, and then has no reply to a challenge.
  struct Mute : SaslMechanism {
    std::string GetMechanismName() const override { return "PLAIN"; }
    std::unique_ptr<XmlElement> HandleSaslChallenge(const XmlElement&) override { return nullptr; }
  };
  // Lets PLAIN be chosen, then gives either a mechanism that falls silent or none at all.
  struct Maker : PlainSaslHandler {
    explicit Maker(bool makes) : PlainSaslHandler({}, {}, true), makes(makes) {}
    std::unique_ptr<SaslMechanism> CreateSaslMechanism(std::string_view) override {
      return makes ? std::make_unique<Mute>() : nullptr;
    }
    const bool makes;
  };
  for (const bool makes : {false, true}) {
    Rig rig;
    rig.engine->SetSaslHandler(std::make_unique<Maker>(makes));
    rig.Play({.auth = "<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>"});
    EXPECT_EQ(rig.engine->GetError(nullptr), Error::kAuth);
    // Counted from the end, the last two events are the close and the change of state, and the
    // third is the last write. With a mechanism that is its bare auth element; without one no auth
    // was sent.
    EXPECT_EQ(rig.events.end()[-3] == R"(<auth xmlns="urn:ietf:params:xml:ns:xmpp-sasl"/>)", makes);
  }
}

}  // namespace
}  // namespace xmpp
