// The element tree, its parser and its printer.

#include <expat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <regex>
#include <set>

#include "base/text/ascii.h"
#include "xmpp/constants.h"
#include "xmpp/xml_builder.h"
#include "xmpp/xml_printer.h"

namespace xmpp {
namespace {

using ::testing::ElementsAre;
using namespace std::string_literals;

constexpr QName kA{"", "a"};
constexpr QName kB{"", "b"};
constexpr QName kC{"", "c"};

// Prints as if inside an open stream, whose declarations are already in force and so are not
// repeated: a stream error gives <stream:error/> with no xmlns.
std::string InStream(const XmlElement& element) {
  std::string text;
  element.Print(text, STREAM_NAMESPACE_DECLS);
  return text;
}

// A count of zero or less gives an empty string.
std::string Repeat(std::string_view text, int count) {
  std::string repeated;
  while (count-- > 0) repeated += text;
  return repeated;
}

// Joins with the same '|' that expat is given as its separator below, and leaves it out when there
// is no namespace, as expat does. The two lists of names compare equal only because of this.
std::string NameOf(std::string_view ns, std::string_view local) {
  return ns.empty() ? std::string(local) : std::string(ns) + '|' + std::string(local);
}

// The names of a tree in document order, each attribute's after its element's, without the
// declarations of namespaces.
void CollectNames(const XmlElement& element, std::vector<std::string>& names) {
  names.push_back(NameOf(element.Name().Namespace(), element.Name().LocalPart()));
  for (const XmlAttr& attr : element.Attrs()) {
    // Declarations are skipped because expat, when it resolves namespaces, does not report them as
    // attributes.
    if (attr.Name() == QN_XMLNS || attr.Name().Namespace() == NS_XMLNS) continue;
    names.push_back('@' + NameOf(attr.Name().Namespace(), attr.Name().LocalPart()));
  }
  for (const XmlElement& child : element.Elements()) CollectNames(child, names);
}

// The same names as expat reads them from `text`, itself resolving the prefixes; empty when the
// text is not well-formed.
std::vector<std::string> NamesAsExpatReadsThem(const std::string& text) {
  std::vector<std::string> names;
  const XML_Parser expat = XML_ParserCreateNS("UTF-8", '|');
  XML_SetUserData(expat, &names);
  XML_SetStartElementHandler(expat, [](void* data, const char* name, const char** attributes) {
    auto& names = *static_cast<std::vector<std::string>*>(data);
    names.emplace_back(name);
    // The array alternates names and values and ends with a null, so steps of two visit the names
    // alone.
    for (; *attributes; attributes += 2) names.push_back('@' + std::string(*attributes));
  });
  const bool parsed =
      XML_Parse(expat, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(expat);
  // Names read before an error are dropped, so ill-formed text cannot pass for a shorter document.
  if (!parsed) names.clear();
  return names;
}

TEST(XmlElementTest, FindsChildrenAmongTextAndOtherElements) {
  const auto root =
      XmlElement::ForStr("<a>x<b>1</b>y<c xmlns='n'>2<b/></c><b>3</b><b xmlns='n'>4</b>z</a>");
  std::vector<std::string> texts;
  // Matching is by full name and among direct children only: neither the b inside c nor the b in
  // namespace n is found.
  for (const XmlElement& b : root->Elements(kB)) texts.push_back(b.BodyText());
  for (const XmlElement& any : root->Elements()) texts.push_back(any.BodyText());
  EXPECT_THAT(texts, ElementsAre("1", "3", "1", "", "3", "4"));

  // Text beside elements does not count as body text, so root gives an empty string, and so does
  // c, which holds "2" and an element.
  EXPECT_EQ(root->BodyText(), "");
  EXPECT_EQ(root->TextNamed(kB), "1");
  EXPECT_EQ(root->TextNamed(kC), "");
  EXPECT_EQ(root->FirstWithNamespace("n")->NextWithNamespace("n")->BodyText(), "4");
  EXPECT_EQ(root->FirstElementName(), kB);
  EXPECT_EQ(root->FirstElement()->FirstElementName(), QN_EMPTY);
  EXPECT_EQ(XmlElement(*root).Str(), root->Str());
  // A copy takes what is below the element but not its link to the next sibling.
  EXPECT_EQ(XmlElement(*root->FirstElement()).NextChild(), nullptr);
}

TEST(XmlElementTest, AttributesKeepTheirOrderThroughChanges) {
  XmlElement e(kA);
  // AddAttr appends even when the name exists, while SetAttr changes the first of that name or
  // appends. The two a attributes therefore become 4 and 3, and c goes to the end.
  e.AddAttr(kA, "1").AddAttr(kB, "2").AddAttr(kA, "3").SetAttr(kA, "4").SetAttr(kC, "5");
  EXPECT_EQ(e.Str(), R"(<a a="4" b="2" a="3" c="5"/>)");
  // ClearAttr removes only the first of a name, here the a with 4, and ignores a name that is
  // absent.
  e.ClearAttr(kC).ClearAttr(kA).ClearAttr(QN_ID).AddAttr(QN_ID, "6");
  EXPECT_EQ(e.Str(), R"(<a b="2" a="3" id="6"/>)");

  std::string value = "kept";
  // A miss leaves the output as it was, so a caller can put a default there beforehand.
  EXPECT_FALSE(e.GetAttr(kC, &value));
  EXPECT_EQ(value, "kept");
  EXPECT_TRUE(e.GetAttr(kA, &value));
  EXPECT_EQ(value, "3");
  // Emptying the list and adding again checks that the end of the list is reset together with its
  // start.
  EXPECT_EQ(e.ClearAttr(kA).ClearAttr(kB).ClearAttr(QN_ID).AddAttr(kC, "").Str(), R"(<a c=""/>)");
}

TEST(XmlElementTest, EveryChangeLeavesTheEndOfTheChildrenRight) {
  // Every case starts from <b/>t<b/>. A null "after" means the front, both for inserting and for
  // removing. In the last case the number is a depth: 1 puts c into the last child, 2 reaches c
  // itself, and 9, deeper than the tree, settles for the deepest element there, c again.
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
         // The new child goes after the present last one, so the end has to move to it; otherwise
         // the "!" would be attached in the wrong place.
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
    // The appended "!" is the real check: it comes out last, and once, only if the change left the
    // end of the children correct.
    EXPECT_EQ(root->AddText("!").Str(), "<a>" + std::string(c.then_appended) + "</a>");
  }
}

TEST(XmlElementTest, AVeryWideTreeIsCopiedAndDestroyedWithoutRecursion) {
  XmlElement root(kA);
  // Both lists, attributes and children, grow to 300,000 entries, enough that one nested call for
  // each entry would exhaust the call stack.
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
  // The default namespace applies to elements but not to attributes, so plain x has none. The last
  // name, xmlnsy, only begins like a declaration and is an ordinary attribute.
  EXPECT_THAT(names, ElementsAre("one:a", "http://www.w3.org/2000/xmlns/:p", "xmlns", "one:x", "x",
                                 QN_XML_LANG.Merged(), "xmlnsy"));
  // The rebinding of p to "three" holds within b alone; after b closes, p:c is in "one" again. The
  // text arrives as an entity, a CDATA section and plain characters, yet is read as one string.
  EXPECT_EQ(root->FirstNamed({"two", "b"})->TextNamed({"three", "c"}), "a&<b>\nc");
  EXPECT_TRUE(root->FirstNamed({"one", "c"}));

  // The same names again, each under other declarations than the last time.
  const auto again = XmlElement::ForStr(
      "<r xmlns:p='one'><a xmlns='x' xmlns:p='two'><b p:c='1'/></a><a xmlns='y' xmlns:p='three'>"
      "<b p:c='2'/></a><b p:c='3'/></r>");
  ASSERT_TRUE(again);
  names.clear();
  for (const XmlElement& a : again->Elements()) {
    // The first two children of r wrap the b of interest, while the third is that b itself and has
    // no child.
    const XmlElement& b = a.FirstElement() ? *a.FirstElement() : a;
    names.push_back(b.Name().Merged() + " " + b.FirstAttr()->Name().Merged());
  }
  EXPECT_THAT(names, ElementsAre("x:b two:c", "y:b three:c", "b one:c"));
}

TEST(XmlParserTest, ReportsEachErrorOnceUntilReset) {
  // Passes elements on to a real builder, so that namespace errors found while building are
  // reported too, and records each error.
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
    // A std::string because some cases contain zero bytes, which would end a C string; their
    // literals carry the s suffix for the same reason.
    std::string text;
    // The numbers agree with expat's XML_Error values, as in 3 for a document without a complete
    // root, 7 for a mismatched tag, 9 for a second root and 11 for an undefined entity. Breaches
    // of the namespace rules and refused declarations are reported as 2.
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
      // What expat would read as UTF-16, whatever it was told: a byte order mark, or a zero.
      {"\xFF\xFE<\0a\0/\0>\0"s, 19},
      {"\xFE\xFF\0<\0a\0/\0>"s, 19},
      {"<\0a\0/\0>\0"s, 19},
      {"\0<\0a\0/\0>"s, 19},
      {"\xEF\xBB\xBF\xFF\xFE<\0a\0/\0>\0"s, 4},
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
    // After a failure even a good document is refused, and silently: the list at the end must
    // still hold a single error.
    EXPECT_FALSE(parser.Parse("<a/>", /*is_final=*/true));
    // The parser is usable again only from here.
    parser.Reset();
    EXPECT_TRUE(parser.Parse("<a/>", /*is_final=*/true));
    EXPECT_THAT(handler.errors, ElementsAre(c.error));
    EXPECT_EQ(XmlElement::ForStr(c.text), nullptr);
  }
}

TEST(XmlParserTest, BuildsNoTreeDeeperThan128) {
  const auto nested = [](int depth) {
    // With r on top, depth - 1 nested elements make a tree exactly that deep. The b comes after
    // they have closed, so a document once too deep must stay refused when the depth has fallen
    // again.
    return "<r>" + Repeat("<a>", depth - 1) + Repeat("</a>", depth - 1) + "<b/></r>";
  };
  EXPECT_NE(XmlElement::ForStr(nested(128)), nullptr);
  EXPECT_EQ(XmlElement::ForStr(nested(129)), nullptr);
  EXPECT_EQ(XmlElement::ForStr(nested(100'000)), nullptr);
}

// Honest documents take some times their bytes as a tree; one that takes far more is not built.
TEST(XmlParserTest, BuildsNoTreeThatOutgrowsItsText) {
  const auto sized = [](std::string_view item) {
    // Repeats the item to fill about 2 MiB: "<a/>" has 4 bytes and so appears 524,288 times.
    // Division rounds down, so the text never exceeds that size by more than the root's tags.
    return "<r>" + Repeat(item, static_cast<int>((2 << 20) / item.size())) + "</r>";
  };
  // Tiny elements cost the most tree for each byte of text, also when text or an empty attribute
  // comes with them.
  EXPECT_EQ(XmlElement::ForStr(sized("<a/>")), nullptr);
  EXPECT_EQ(XmlElement::ForStr(sized("x<a/>")), nullptr);
  EXPECT_EQ(XmlElement::ForStr(sized("<a b=''/>")), nullptr);
  EXPECT_NE(XmlElement::ForStr(sized("<field var='f'><value>1</value></field>")), nullptr);
  EXPECT_NE(XmlElement::ForStr(sized("<item jid='u1@example.org' name='U 1'><group>G</group>"
                                     "</item>")),
            nullptr);
  // References, CDATA and comments add no elements, so this much of them is accepted.
  EXPECT_NE(XmlElement::ForStr(sized("a&amp;<![CDATA[b]]><!-- c -->")), nullptr);
  // The same tiny elements are accepted in a small document: the proportion alone does not condemn
  // it.
  EXPECT_NE(XmlElement::ForStr("<r>" + Repeat("<a/>", 1000) + "</r>"), nullptr);
}

TEST(XmlPrinterTest, DeclaresWhatIsNotInForce) {
  XmlElement message(QN_MESSAGE);
  EXPECT_EQ(message.Str(), R"(<cli:message xmlns:cli="jabber:client"/>)");
  // Unlike the line above, here the stream's own prefix is in force and is used without a
  // declaration.
  EXPECT_EQ(InStream(XmlElement(QN_STREAM_ERROR)), "<stream:error/>");

  // An attribute without a prefix has no namespace, so body needs a made prefix even though the
  // element itself uses the default namespace.
  message.AddAttr(QN_XML_LANG, "en").AddAttr(QN_BODY, "v");
  // AddChild returns the new child, so this chain nests. The prefix x is still in scope at each
  // level, hence x2 and x3, while the sibling added next can use x again.
  message.AddChild({"a:x", "e"}).AddChild({"b:x", "e"}).AddChild({"c:x", "e"});
  message.AddChild({"a:x", "e"});
  // An element without a namespace has to cancel the stream's default with xmlns="", and its child
  // then inherits that.
  message.AddChild(kA).AddChild(kB);
  message.AddChild(kA).AddAttr(QN_XMLNS, "own");
  // The namespace contains a quote and markup: its value must be escaped, and only letters from it
  // may end up in the prefix.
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
  // Writing p here would mean "inner", so having no prefix is the right answer until the newer
  // declaration is removed.
  EXPECT_EQ(stack.PrefixForNs("outer", false), std::nullopt);
  stack.RemoveXmlns();
  EXPECT_EQ(stack.PrefixForNs("outer", false), "p");
}

// Beyond a few declarations they are looked up another way, which must find the same.
TEST(XmlPrinterTest, ManyDeclarationsResolveAsFewDo) {
  // None and 40 extra declarations, to go through both ways of looking up.
  for (const int others : {0, 40}) {
    SCOPED_TRACE(others);
    std::string declared;
    std::string hidden;
    for (int i = 0; i < others; ++i) {
      declared += " xmlns:p" + std::to_string(i) + "=\"a\"";
      // The inner element binds the same prefixes to another namespace, which hides all those that
      // stood for "a" outside.
      hidden += " xmlns:p" + std::to_string(i) + "=\"b\"";
    }
    // For "a" only q is left at q:b: the numbered prefixes are hidden, and xmlz, though bound to
    // it and newest, is reserved. Printing must therefore give back exactly the text that was
    // read.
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
    // One prefix for "outer" is hidden and the other reserved, so neither will do. PopFrame drops
    // both newer declarations at once and brings the old q back.
    EXPECT_EQ(stack.PrefixForNs("outer", false), std::nullopt);
    EXPECT_EQ(stack.NsForPrefix("q"), "inner");
    stack.PopFrame();
    EXPECT_EQ(stack.PrefixForNs("outer", false), "q");
    EXPECT_EQ(stack.NsForPrefix("q"), "outer");
    if (others > 0) {
      // Of several usable prefixes the newest wins, here p39.
      EXPECT_EQ(stack.PrefixForNs("a", true), "p" + std::to_string(others - 1));
    }
  }
}

TEST(XmlPrinterTest, ReservedNamesAreReadAndPrintedAsNamespacesAllow) {
  const std::string xml = NS_XML;
  // A prefix bound to the XML namespace prints as the built-in xml, without a declaration. A
  // declared prefix that begins with xml in any case can be read, but printing makes another and
  // keeps the old declaration beside it.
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

// Wherever prefixes are made, however they collide with those declared, each binds the namespace
// of its names, and none is reserved.
TEST(XmlPrinterTest, MadePrefixesBindTheirNamespacesAndNoneIsReserved) {
  const auto numbered = [](const char* stem, int number) { return stem + std::to_string(number); };
  // A deque, because add hands out references that stay in use while more cases are appended;
  // growing a vector would invalidate them.
  std::deque<std::pair<std::string, XmlElement>> cases;
  const auto add = [&cases](const char* name, const QName& root) -> XmlElement& {
    return cases.emplace_back(name, XmlElement(root)).second;
  };

  // The stems of these namespaces are all "s".
  add("nested, one stem", {"urn:a:s", "e"})
      .AddChild({"urn:b:s", "e"})
      .AddChild({"urn:c:s", "e"})
      .AddAttr({"urn:a:s", "x"}, "");
  XmlElement& taken = add("a declared prefix that would be made", {"urn:a:s", "e"});
  // Binds s2 by hand to something else, so that a prefix made for the same stem has to step over
  // it.
  taken.AddAttr({NS_XMLNS, "s2"}, "urn:other").AddAttr({"urn:other", "x"}, "");
  taken.AddAttr({"urn:b:s", "y"}, "").AddAttr({"urn:c:s", "z"}, "");
  taken.AddChild({"urn:d:s", "e"}).AddAttr({"urn:b:s", "y"}, "");
  // The chain returns the child c, not the root. It binds s itself while its attribute y still
  // needs a prefix for urn:a:s, so a binding from above may be reused only where it has not been
  // replaced.
  XmlElement& child = add("a made prefix declared again below", {"urn:a:s", "p"})
                          .AddChild({"urn:x", "c"})
                          .AddAttr({NS_XMLNS, "s"}, "urn:x")
                          .AddAttr({"urn:a:s", "y"}, "");
  child.AddChild({"urn:a:s", "g"}).AddAttr({"urn:x", "h"}, "");
  XmlElement& reserved = add("reserved prefixes declared", {"x:q", "q"});
  reserved.AddAttr(QN_XMLNS, "x:q").AddAttr({NS_XMLNS, "xml"}, NS_XML).AddAttr(QN_XML_LANG, "en");
  // Each of the 50 namespaces has a declared prefix that is reserved, so each attribute needs
  // another one made for it.
  for (int i = 0; i < 50; ++i) {
    reserved.AddAttr({NS_XMLNS, numbered("xmlp", i)}, numbered("urn:s:", i))
        .AddAttr({numbered("urn:s:", i), "a"}, "");
  }
  XmlElement& siblings = add("siblings", {"urn:r:s", "r"});
  // What is declared for one sibling is out of scope in the next, which must declare again what it
  // needs.
  siblings.AddChild({"urn:a:s", "c"}).AddAttr({"urn:b:s", "x"}, "").AddAttr({"urn:c:s", "y"}, "");
  siblings.AddChild({"urn:b:s", "c"}).AddAttr({"urn:d:s", "x"}, "");
  siblings.AddChild({"urn:c:s", "c"});
  // One attribute can use the s already in force for its namespace. The other is in the default
  // namespace, which attributes cannot use, so it needs a prefix.
  add("taken where printed", {"urn:z:s", "e"})
      .AddAttr({"urn:q:s", "k"}, "")
      .AddAttr({NS_CLIENT, "k"}, "");
  add("stems that would be reserved", {"urn:xmlthing", "e"})
      .AddAttr({"urn:XMLa:1", "k"}, "")
      .AddChild({"urn:Xmlb", "e"});

  // Prefix and namespace by turns. These must stay the same as the declarations in the wrapper
  // below, or the printer would rely on bindings that the reader does not see.
  const std::string_view in_force[] = {"s", "urn:q:s", "s2", "urn:p", "", NS_CLIENT};
  const std::string around =
      R"(<w xmlns:s="urn:q:s" xmlns:s2="urn:p" xmlns=")" + std::string(NS_CLIENT) + R"(">)";
  const std::regex declaration(R"( xmlns:([^=]*)=)");
  for (const auto& [name, element] : cases) {
    SCOPED_TRACE(name);
    std::string printed;
    element.Print(printed, in_force);
    std::vector<std::string> names = {NameOf(NS_CLIENT, "w")};
    CollectNames(element, names);
    // Expat serves as an independent judge: a wrong or missing declaration gives other names, and
    // ill-formed output gives an empty list, which cannot match since the wrapper's name is
    // expected first.
    EXPECT_EQ(NamesAsExpatReadsThem(around + printed + "</w>"), names) << printed;

    std::set<std::string> declared;
    // Looking at the root alone is enough, as no case declares a reserved prefix further down.
    for (const XmlAttr& attr : element.Attrs()) {
      if (attr.Name().Namespace() == NS_XMLNS) declared.emplace(attr.Name().LocalPart());
    }
    for (auto it = std::sregex_iterator(printed.begin(), printed.end(), declaration);
         it != std::sregex_iterator(); ++it) {
      const std::string prefix = (*it)[1];
      if (base::StartsWithIgnoreCase(prefix, "xml")) {
        // A reserved prefix may appear in the output only because the tree itself declared it, not
        // because the printer made it.
        EXPECT_TRUE(declared.contains(prefix)) << prefix;
      }
    }
  }
}

// The declarations read one by one, newest first, by the rules of namespaces.
class ScannedDeclarations {
 public:
  // A frame is just the number of declarations at its start.
  void PushFrame() { frames_.push_back(pairs_.size()); }
  void PopFrame() {
    if (frames_.empty()) return;
    // Remove may already have gone below the frame's start, and resize must not then grow the list
    // with empty pairs; hence the smaller of the two.
    pairs_.resize(std::min(pairs_.size(), frames_.back()));
    frames_.pop_back();
  }
  void Add(const std::string& prefix, const std::string& ns) { pairs_.emplace_back(prefix, ns); }
  void Remove() {
    if (!pairs_.empty()) pairs_.pop_back();
  }

  // Gives the newest binding as declared, reserved prefixes included. Without any, the empty
  // prefix means no namespace, while another prefix is unknown.
  std::optional<std::string> Declared(const std::string& prefix) const {
    for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it) {
      if (it->first == prefix) return it->second;
    }
    if (prefix.empty()) return "";
    return std::nullopt;
  }
  // The built-in meanings of xml and xmlns win over any declaration, and other prefixes that begin
  // with xml count as unbound even when declared.
  std::optional<std::string> Ns(const std::string& prefix) const {
    if (prefix == "xml") return NS_XML;
    if (prefix == "xmlns") return NS_XMLNS;
    if (base::StartsWithIgnoreCase(prefix, "xml")) return std::nullopt;
    return Declared(prefix);
  }
  std::optional<std::string> Prefix(const std::string& ns, bool is_attribute) const {
    if (ns == NS_XML) return "xml";
    if (ns == NS_XMLNS) return "xmlns";
    // An unprefixed attribute is in no namespace, whereas an unprefixed element follows the
    // default declaration.
    if (is_attribute ? ns.empty() : Ns("") == ns) return "";
    for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it) {
      // Finding the namespace is not enough: asking Ns again rejects a prefix that a newer pair
      // hides, or that is reserved. With p bound to "outer" and then to "inner", the older pair
      // matches "outer", but Ns gives "inner".
      if (it->second == ns && !it->first.empty() && Ns(it->first) == ns) return it->first;
    }
    return std::nullopt;
  }
  size_t size() const { return pairs_.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::vector<size_t> frames_;
};

// Beyond a few declarations the stack looks them up through an index, which must find what the
// scan finds after any sequence of changes: as the index is built and dropped, as declarations
// hide and reveal one another, and as prefixes are made among them.
TEST(XmlnsStackTest, TheIndexFindsWhatAScanFinds) {
  const std::vector<std::string> kPrefixes = {"",  "a",  "b",  "c",   "d",     "e",
                                              "s", "s2", "ns", "xml", "xmlns", "XMLp"};
  const std::vector<std::string> kNamespaces = {"n1", "n2", "n3", "urn:a:s", "urn:b:s", NS_XML};
  // Starts with the fixed prefixes and gains the made ones, so that these go on being checked
  // after they leave the scope.
  std::set<std::string> prefixes(kPrefixes.begin(), kPrefixes.end());
  // A fixed seed repeats the same sequence on each run, so the step number in a failure is enough
  // to find it again.
  std::mt19937 random(2024);
  const auto pick = [&random](const auto& from) { return from[random() % from.size()]; };

  XmlnsStack stack;
  ScannedDeclarations scanned;
  size_t largest = 0;
  int emptied = 0;
  for (int step = 0; step < 4000; ++step) {
    // A single roll picks the operation. In growing phases 45 of 100 rolls add, 10 remove, 15 open
    // a frame, 12 close one and 18 ask for a prefix; in shrinking phases the shares are 20, 35,
    // 15, 25 and 5.
    const unsigned roll = random() % 100;
    // The stack grows to some hundred declarations, and shrinks to none, by turns.
    const bool shrinking = (step / 800) % 2 == 1;
    if (roll < (shrinking ? 20u : 45u)) {
      const std::string prefix = pick(kPrefixes);
      // Only the default declaration is ever given an empty namespace, since a prefix cannot be
      // undeclared that way.
      const std::string ns = prefix.empty() && roll % 5 == 0 ? "" : pick(kNamespaces);
      stack.AddXmlns(prefix, ns);
      scanned.Add(prefix, ns);
    } else if (roll < 55) {
      stack.RemoveXmlns();
      scanned.Remove();
    } else if (roll < 70) {
      stack.PushFrame();
      scanned.PushFrame();
    } else if (roll < (shrinking ? 95u : 82u)) {
      stack.PopFrame();
      scanned.PopFrame();
    } else {
      const std::string ns = pick(kNamespaces);
      const bool is_attribute = roll % 2 == 0;
      const std::optional<std::string> in_force = scanned.Prefix(ns, is_attribute);
      const std::optional<std::string_view> made = stack.AddNewPrefix(ns, is_attribute);
      // A prefix is made exactly when the scan finds none usable; otherwise nothing may be added.
      ASSERT_EQ(made.has_value(), !in_force) << step;
      if (made) {
        const std::string prefix(*made);
        ASSERT_FALSE(prefix.empty() || base::StartsWithIgnoreCase(prefix, "xml")) << prefix;
        // A made prefix must be new to the whole scope, even where the old binding would only be
        // hidden, or it would change the meaning of names already using it.
        ASSERT_EQ(scanned.Declared(prefix), std::nullopt) << prefix;
        // The stack has declared the prefix by itself, so the scan has to be brought level before
        // the sizes are compared.
        scanned.Add(prefix, ns);
        prefixes.insert(prefix);
      }
    }
    ASSERT_EQ(stack.declarations().size(), scanned.size()) << step;
    if (scanned.size() == 0 && largest > 16) ++emptied;
    largest = std::max(largest, scanned.size());
    // Everything is compared after each step, not only what the step touched, because a change to
    // one prefix can hide or reveal others.
    for (const std::string& prefix : prefixes) {
      ASSERT_EQ(stack.NsForPrefix(prefix), scanned.Ns(prefix)) << step << ' ' << prefix;
      ASSERT_EQ(stack.DeclaredNs(prefix), scanned.Declared(prefix)) << step << ' ' << prefix;
    }
    for (const std::string& ns : kNamespaces) {
      for (const bool is_attribute : {false, true}) {
        ASSERT_EQ(stack.PrefixForNs(ns, is_attribute), scanned.Prefix(ns, is_attribute))
            << step << ' ' << ns << ' ' << is_attribute;
      }
    }
  }
  // These two guard the test itself: they fail if the random walk did not grow large, or did not
  // come back to empty after it had grown.
  EXPECT_GT(largest, 100u);
  EXPECT_GT(emptied, 0);
}

TEST(XmlPrinterTest, SuggestsPrefixes) {
  // The last usable part of the name gives the prefix, in lower case: "name" stays whole, while
  // "longer" is cut to three letters. Parts without letters are passed over, and a part that
  // begins with xml, or no part at all, gives "ns".
  const std::pair<const char*, const char*> kCases[] = {
      {NS_SASL, "sasl"}, {NS_ROSTER, "ros"},       {"a/Name.html", "name"}, {"a.longer", "lon"},
      {"v:2.0", "v"},    {"urn:XMLthing:1", "ns"}, {"1:2", "ns"},           {"", "ns"}};
  for (const auto& c : kCases) EXPECT_EQ(SuggestPrefix(c.first), c.second) << c.first;
}

TEST(XmlPrinterTest, NoTextCanBreakOutOrBreakTheStream) {
  // U+FFFD in UTF-8, the replacement character that stands in for what XML cannot carry.
  const std::string bad = "\xEF\xBF\xBD";
  // A stray or cut-off byte is replaced by itself, so the "<" after \xC3 is still seen and
  // escaped, while a complete but forbidden sequence becomes one replacement. Status text passes
  // as CDATA only when it both begins and ends as such, and an inner "]]>" is split over two
  // sections so that it cannot close the first early. Body text gets no such exception.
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
  // Attribute values are printed between double quotes, so that quote is escaped and the
  // apostrophe may stay.
  EXPECT_EQ(XmlElement(kA).AddAttr(kB, "<>&\"'\x01").Str(),
            "<a b=\"&lt;&gt;&amp;&quot;'" + bad + "\"/>");
}

}  // namespace
}  // namespace xmpp
