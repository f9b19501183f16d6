// The element tree, its parser and its printer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "xmpp/constants.h"
#include "xmpp/xml_builder.h"
#include "xmpp/xml_printer.h"

namespace xmpp {
namespace {

using ::testing::ElementsAre;

constexpr QName kA{"", "a"};
constexpr QName kB{"", "b"};
constexpr QName kC{"", "c"};

std::string InStream(const XmlElement& element) {
  std::string text;
  element.Print(text, STREAM_NAMESPACE_DECLS);
  return text;
}

std::string Repeat(std::string_view text, int count) {
  std::string repeated;
  while (count-- > 0) repeated += text;
  return repeated;
}

TEST(XmlElementTest, FindsChildrenAmongTextAndOtherElements) {
  const auto root =
      XmlElement::ForStr("<a>x<b>1</b>y<c xmlns='n'>2<b/></c><b>3</b><b xmlns='n'>4</b>z</a>");
  std::vector<std::string> texts;
  for (const XmlElement& b : root->Elements(kB)) texts.push_back(b.BodyText());
  for (const XmlElement& any : root->Elements()) texts.push_back(any.BodyText());
  EXPECT_THAT(texts, ElementsAre("1", "3", "1", "", "3", "4"));

  EXPECT_EQ(root->BodyText(), "");
  EXPECT_EQ(root->TextNamed(kB), "1");
  EXPECT_EQ(root->TextNamed(kC), "");
  EXPECT_EQ(root->FirstWithNamespace("n")->NextWithNamespace("n")->BodyText(), "4");
  EXPECT_EQ(root->FirstElementName(), kB);
  EXPECT_EQ(root->FirstElement()->FirstElementName(), QN_EMPTY);
  EXPECT_EQ(XmlElement(*root).Str(), root->Str());
  EXPECT_EQ(XmlElement(*root->FirstElement()).NextChild(), nullptr);
}

TEST(XmlElementTest, AttributesKeepTheirOrderThroughChanges) {
  XmlElement e(kA);
  e.AddAttr(kA, "1").AddAttr(kB, "2").AddAttr(kA, "3").SetAttr(kA, "4").SetAttr(kC, "5");
  EXPECT_EQ(e.Str(), R"(<a a="4" b="2" a="3" c="5"/>)");
  e.ClearAttr(kC).ClearAttr(kA).ClearAttr(QN_ID).AddAttr(QN_ID, "6");
  EXPECT_EQ(e.Str(), R"(<a b="2" a="3" id="6"/>)");

  std::string value = "kept";
  EXPECT_FALSE(e.GetAttr(kC, &value));
  EXPECT_EQ(value, "kept");
  EXPECT_TRUE(e.GetAttr(kA, &value));
  EXPECT_EQ(value, "3");
  EXPECT_EQ(e.ClearAttr(kA).ClearAttr(kB).ClearAttr(QN_ID).AddAttr(kC, "").Str(), R"(<a c=""/>)");
}

TEST(XmlElementTest, EveryChangeLeavesTheEndOfTheChildrenRight) {
  const struct {
    void (*change)(XmlElement&);
    const char* then_appended;
  } kCases[] = {
      {[](XmlElement& e) { e.AddText("").AddText("1").AddText("2"); }, "<b/>t<b/>12!"},
      {[](XmlElement& e) { e.AddElement(nullptr); }, "<b/>t<b/>!"},
      {[](XmlElement& e) { e.SetBodyText(""); }, "!"},
      {[](XmlElement& e) { e.SetBodyText("s").SetBodyText(e.BodyText()); }, "s!"},
      {[](XmlElement& e) { e.ClearChildren(); }, "!"},
      {[](XmlElement& e) { e.FirstChild()->NextChild()->AsText()->SetText("u"); }, "<b/>u<b/>!"},
      {[](XmlElement& e) { e.ClearNamedChildren(e.FirstElementName()); }, "t!"},
      {[](XmlElement& e) { e.RemoveChildAfter(nullptr); }, "t<b/>!"},
      {[](XmlElement& e) { e.RemoveChildAfter(e.FirstChild()->NextChild()); }, "<b/>t!"},
      {[](XmlElement& e) { e.InsertChildAfter(nullptr, std::make_unique<XmlText>("i")); },
       "i<b/>t<b/>!"},
      {[](XmlElement& e) {
         e.InsertChildAfter(e.FirstElement()->NextElement(), std::make_unique<XmlElement>(kC));
       },
       "<b/>t<b/><c/>!"},
      {[](XmlElement& e) { e.FindOrAddNamedChild(kB).AddText("f"); }, "<b>f</b>t<b/>!"},
      {[](XmlElement& e) { e.FindOrAddNamedChild(kC); }, "<b/>t<b/><c/>!"},
      {[](XmlElement& e) { e.AddElement(XmlElement(kC), 1).AddAttr(kA, "", 2).AddText("d", 9); },
       "<b/>t<b><c a=\"\">d</c></b>!"},
  };
  for (const auto& c : kCases) {
    const auto root = XmlElement::ForStr("<a><b/>t<b/></a>");
    c.change(*root);
    EXPECT_EQ(root->AddText("!").Str(), "<a>" + std::string(c.then_appended) + "</a>");
  }
}

TEST(XmlElementTest, AVeryWideTreeIsCopiedAndDestroyedWithoutRecursion) {
  XmlElement root(kA);
  for (int i = 0; i < 300'000; ++i) root.AddAttr(kB, "").AddChild(kB);
  EXPECT_NE(XmlElement(root).FirstNamed(kB), nullptr);
}

TEST(XmlParserTest, ResolvesPrefixesAndJoinsText) {
  const auto root = XmlElement::ForStr(
      "<?xml version='1.0' encoding='utf-8' standalone='yes'?>"
      "<p:a xmlns:p='one' xmlns='two' p:x='1' x='2' xml:lang='en' xmlnsy='3'>"
      "<b xmlns:p='three'><p:c>a&amp;<![CDATA[<b>]]>\nc</p:c></b><p:c/></p:a>");
  ASSERT_TRUE(root);
  std::vector<std::string> names = {root->Name().Merged()};
  for (const XmlAttr& attr : root->Attrs()) names.push_back(attr.Name().Merged());
  EXPECT_THAT(names, ElementsAre("one:a", "http://www.w3.org/2000/xmlns/:p", "xmlns", "one:x", "x",
                                 QN_XML_LANG.Merged(), "xmlnsy"));
  EXPECT_EQ(root->FirstNamed({"two", "b"})->TextNamed({"three", "c"}), "a&<b>\nc");
  EXPECT_TRUE(root->FirstNamed({"one", "c"}));

  // The same names again, each under other declarations than the last time.
  const auto again = XmlElement::ForStr(
      "<r xmlns:p='one'><a xmlns='x' xmlns:p='two'><b p:c='1'/></a><a xmlns='y' xmlns:p='three'>"
      "<b p:c='2'/></a><b p:c='3'/></r>");
  ASSERT_TRUE(again);
  names.clear();
  for (const XmlElement& a : again->Elements()) {
    const XmlElement& b = a.FirstElement() ? *a.FirstElement() : a;
    names.push_back(b.Name().Merged() + " " + b.FirstAttr()->Name().Merged());
  }
  EXPECT_THAT(names, ElementsAre("x:b two:c", "y:b three:c", "b one:c"));
}

TEST(XmlParserTest, ReportsEachErrorOnceUntilReset) {
  struct Handler final : XmlParseHandler {
    void StartElement(XmlParseContext& context, const char* name, const char** attrs) override {
      builder.StartElement(context, name, attrs);
    }
    void EndElement(XmlParseContext& context, const char* name) override {
      builder.EndElement(context, name);
    }
    void CharacterData(XmlParseContext&, std::string_view) override {}
    void Error(XmlParseContext&, int error) override { errors.push_back(error); }
    XmlBuilder builder;
    std::vector<int> errors;
  };
  const struct {
    const char* text;
    int error;
  } kCases[] = {
      {"<p:a/>", 2},
      {"<a p:b=''/>", 2},
      {"<a><b xmlns:p='n'/><p:c/></a>", 2},
      {"<a xmlns:p=''/>", 2},
      {"<XMLp:a/>", 2},
      {"<a xmlns:p='n' xmlns:q='n' p:x='' q:x=''/>", 2},
      {"<?xml version='1.1'?><a/>", 2},
      {"<?xml version='1.0' standalone='no'?><a/>", 2},
      {"<?xml version='1.0' encoding='ISO-8859-1'?><a/>", 19},
      {"", 3},
      {"<a>", 3},
      {"<a></b>", 7},
      {"<a/><b/>", 9},
      // No entity but the predefined ones reaches a text, and no document type is read at all.
      {"<a>&f;</a>", 11},
      {"<a b='&f;'/>", 11},
      {"<!DOCTYPE a [<!ENTITY f 'forged'>]><a>&f;</a>", 2},
      {"<!DOCTYPE a SYSTEM 'forged.dtd'><a>&f;</a>", 2},
      {"<?xml version='1.0'?><!DOCTYPE a><a/>", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    Handler handler;
    XmlParser parser(&handler);
    EXPECT_FALSE(parser.Parse(c.text, /*is_final=*/true));
    EXPECT_FALSE(parser.Parse("<a/>", /*is_final=*/true));
    parser.Reset();
    EXPECT_TRUE(parser.Parse("<a/>", /*is_final=*/true));
    EXPECT_THAT(handler.errors, ElementsAre(c.error));
    EXPECT_EQ(XmlElement::ForStr(c.text), nullptr);
  }
}

TEST(XmlParserTest, BuildsNoTreeDeeperThan128) {
  const auto nested = [](int depth) {
    return "<r>" + Repeat("<a>", depth - 1) + Repeat("</a>", depth - 1) + "<b/></r>";
  };
  EXPECT_NE(XmlElement::ForStr(nested(128)), nullptr);
  EXPECT_EQ(XmlElement::ForStr(nested(129)), nullptr);
  EXPECT_EQ(XmlElement::ForStr(nested(100'000)), nullptr);
}

TEST(XmlPrinterTest, DeclaresWhatIsNotInForce) {
  XmlElement message(QN_MESSAGE);
  EXPECT_EQ(message.Str(), R"(<cli:message xmlns:cli="jabber:client"/>)");
  EXPECT_EQ(InStream(XmlElement(QN_STREAM_ERROR)), "<stream:error/>");

  message.AddAttr(QN_XML_LANG, "en").AddAttr(QN_BODY, "v");
  message.AddChild({"a:x", "e"}).AddChild({"b:x", "e"}).AddChild({"c:x", "e"});
  message.AddChild({"a:x", "e"});
  message.AddChild(kA).AddChild(kB);
  message.AddChild(kA).AddAttr(QN_XMLNS, "own");
  message.AddChild({"\"/><evil", "e"});
  EXPECT_EQ(InStream(message),
            R"(<message xml:lang="en" cli:body="v" xmlns:cli="jabber:client">)"
            R"(<x:e xmlns:x="a:x"><x2:e xmlns:x2="b:x"><x3:e xmlns:x3="c:x"/></x2:e></x:e>)"
            R"(<x:e xmlns:x="a:x"/><a xmlns=""><b/></a><a xmlns="own"/>)"
            R"(<evil:e xmlns:evil="&quot;/&gt;&lt;evil"/></message>)");
}

TEST(XmlPrinterTest, APrefixThatIsHiddenIsNotUsed) {
  XmlnsStack stack;
  stack.AddXmlns("p", "outer");
  stack.AddXmlns("p", "inner");
  EXPECT_EQ(stack.PrefixForNs("outer", false), std::nullopt);
  stack.RemoveXmlns();
  EXPECT_EQ(stack.PrefixForNs("outer", false), "p");
}

// Beyond a few declarations they are looked up another way, which must find the same.
TEST(XmlPrinterTest, ManyDeclarationsResolveAsFewDo) {
  for (const int others : {0, 40}) {
    SCOPED_TRACE(others);
    std::string declared;
    std::string hidden;
    for (int i = 0; i < others; ++i) {
      declared += " xmlns:p" + std::to_string(i) + "=\"a\"";
      hidden += " xmlns:p" + std::to_string(i) + "=\"b\"";
    }
    const std::string text = R"(<r xmlns="d" xmlns:q="a")" + declared + "><x" + hidden +
                             R"( xmlns:xmlz="a"><q:b q:c="1"/></x><p:e xmlns:p="e"/></r>)";
    const std::unique_ptr<XmlElement> root = XmlElement::ForStr(text);
    ASSERT_NE(root, nullptr);
    const XmlElement* const b = root->FirstElement()->FirstElement();
    EXPECT_EQ(b->Name(), QName("a", "b"));
    EXPECT_EQ(b->Attr(QName("a", "c")), "1");
    EXPECT_EQ(root->Str(), text);

    XmlnsStack stack;
    for (int i = 0; i < others; ++i) stack.AddXmlns("p" + std::to_string(i), "a");
    stack.AddXmlns("q", "outer");
    stack.PushFrame();
    stack.AddXmlns("q", "inner");
    stack.AddXmlns("xmlz", "outer");
    EXPECT_EQ(stack.PrefixForNs("outer", false), std::nullopt);
    EXPECT_EQ(stack.NsForPrefix("q"), "inner");
    stack.PopFrame();
    EXPECT_EQ(stack.PrefixForNs("outer", false), "q");
    EXPECT_EQ(stack.NsForPrefix("q"), "outer");
    if (others > 0) {
      EXPECT_EQ(stack.PrefixForNs("a", true), "p" + std::to_string(others - 1));
    }
  }
}

TEST(XmlPrinterTest, ReservedNamesAreReadAndPrintedAsNamespacesAllow) {
  const std::string xml = NS_XML;
  const std::pair<std::string, const char*> kCases[] = {
      {"<a xmlns:p='" + xml + "' p:x='1'/>", R"(<a xml:x="1"/>)"},
      {"<a xmlns='" + xml + "'><b xmlns='n'/></a>", R"(<xml:a><b xmlns="n"/></xml:a>)"},
      {"<XMLp:a xmlns:XMLp='n'/>", R"(<n:a xmlns:XMLp="n" xmlns:n="n"/>)"},
  };
  for (const auto& c : kCases) {
    const auto element = XmlElement::ForStr(c.first);
    ASSERT_TRUE(element) << c.first;
    EXPECT_EQ(element->Str(), c.second);
  }
}

TEST(XmlPrinterTest, SuggestsPrefixes) {
  const std::pair<const char*, const char*> kCases[] = {
      {NS_SASL, "sasl"}, {NS_ROSTER, "ros"},       {"a/Name.html", "name"}, {"a.longer", "lon"},
      {"v:2.0", "v"},    {"urn:XMLthing:1", "ns"}, {"1:2", "ns"},           {"", "ns"}};
  for (const auto& c : kCases) EXPECT_EQ(SuggestPrefix(c.first), c.second) << c.first;
}

TEST(XmlPrinterTest, NoTextCanBreakOutOrBreakTheStream) {
  const std::string bad = "\xEF\xBF\xBD";
  const struct {
    QName name;
    std::string text, printed;
  } kCases[] = {
      {QN_BODY, "<>&\"'\t\n\x7F", "&lt;&gt;&amp;\"'\t\n\x7F"},
      {QN_BODY, "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {QN_BODY, std::string("a\0\x1B", 3), "a" + bad + bad},
      {QN_BODY, "\x80\xFF\xC3<\xE4\xB8", bad + bad + bad + "&lt;" + bad + bad},
      // Over-long, a surrogate, U+FFFF, and beyond Unicode.
      {QN_BODY, "\xC0\xBC\xED\xA0\x80\xEF\xBF\xBF\xF4\x90\x80\x80", Repeat(bad, 4)},
      {QN_BODY, "<![CDATA[a]]>", "&lt;![CDATA[a]]&gt;"},
      {QN_STATUS, "<![CDATA[<nick>&\x01</nick>]]>", "<![CDATA[<nick>&" + bad + "</nick>]]>"},
      {QN_STATUS, "<![CDATA[]]>", "<![CDATA[]]>"},
      {QN_STATUS, "<![CDATA[]]><iq/><![CDATA[]]>", "<![CDATA[]]]]><![CDATA[><iq/><![CDATA[]]>"},
      {QN_STATUS, "<iq/><![CDATA[]]>", "&lt;iq/&gt;&lt;![CDATA[]]&gt;"},
      {QN_STATUS, "<![CDATA[]]><iq/>", "&lt;![CDATA[]]&gt;&lt;iq/&gt;"},
  };
  for (const auto& c : kCases) {
    const std::string tag(c.name.LocalPart());
    EXPECT_EQ(InStream(XmlElement(c.name).AddText(c.text)),
              '<' + tag + '>' + c.printed + "</" + tag + '>');
  }
  EXPECT_EQ(XmlElement(kA).AddAttr(kB, "<>&\"'\x01").Str(),
            "<a b=\"&lt;&gt;&amp;&quot;'" + bad + "\"/>");
}

}  // namespace
}  // namespace xmpp
