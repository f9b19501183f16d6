// Qualified names and JIDs.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "xmpp/constants.h"
#include "xmpp/jid.h"

namespace xmpp {
namespace {

// Constants need no code to run at load.
static_assert(QN_MESSAGE != QN_SERVER_MESSAGE && QN_EMPTY == QName());

// Compares addresses, not characters: equal names with separate storage give false.
bool SharesTexts(const QName& a, const QName& b) {
  return a.LocalPart().data() == b.LocalPart().data();
}

TEST(QNameTest, ComparesByValueAndOutlivesItsSource) {
  QName name;
  {
    // Destroyed at the end of this block, so the name has to hold its own copy of the text.
    const std::string ns = "urn:a namespace that is too long for a short string";
    name = QName(ns, std::string("caf\xC3\xA9"));
  }
  EXPECT_EQ(name, QName("urn:a namespace that is too long for a short string:caf\xC3\xA9"));
  EXPECT_EQ(QName(name.Merged()), name);
  EXPECT_EQ(QName("plain").Merged(), "plain");
  EXPECT_EQ(QName(std::string("jabber:client"), "message"), QN_MESSAGE);
  // Their hashes are equal.
  EXPECT_NE(QName("a", "x"), QName("b", "x"));
  // Local names are compared first, and the namespace decides only between equal ones.
  EXPECT_LT(QName("b", "a"), QName("a", "b"));
  EXPECT_LT(QName("a", "x"), QName("b", "x"));
  // The explicit length of 7 carries the NUL into the constructor, which must end the name there.
  EXPECT_EQ(QName(false, "n", std::string_view("cut\0off", 7)), QName("n", "cut"));
}

TEST(QNameTest, PermanentNamesAreSharedUntilThePoolIsFullOnAnyThread) {
  // Both temporaries live until the end of the statement, so equal addresses could not come from
  // reused memory.
  EXPECT_FALSE(SharesTexts(QName("n", "passing"), QName("n", "passing")));
  const QName permanent(true, "n", "\xE4\xB8\xAD");
  EXPECT_TRUE(SharesTexts(permanent, QName("n", "\xE4\xB8\xAD")));

  // These two are copied by all four threads at once. They are declared before the threads, so
  // they outlive them.
  const QName counted("n", "counted");
  const Jid jid("a@b/c");
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        const std::string local = "name" + std::to_string(i);
        EXPECT_EQ(QName(true, "n", local).LocalPart(), local);
        EXPECT_EQ(QName(counted).LocalPart(), "counted");
        EXPECT_EQ(Jid(jid).Node(), "a");
      }
    });
  }
  // Destroying a jthread joins it, so every name is made before the checks below.
  threads.clear();
  EXPECT_TRUE(SharesTexts(QName("n", "name1"), QName("n", "name1")));
  // The 1000 names above are expected to have filled the pool, so even a name asked to be
  // permanent gets its own text, while the early "name1" stays shared.
  EXPECT_FALSE(SharesTexts(QName(true, "n", "late"), QName("n", "late")));
}

TEST(JidTest, PreparesEachPartOrGivesTheEmptyJid) {
  const std::string label(63, 'x');
  const std::string longest(1023, 'x');
  // One label of 63 bytes plus 15 times 64 makes exactly 1023.
  std::string longest_domain = label;
  while (longest_domain.size() < 1023) longest_domain += '.' + label;

  // Only the domain is lowercased. A '/' ends the search for a node, so the '@' in "host/a@b/c d"
  // belongs to the resource, and empty parts lose their separators in the printed form.
  const struct {
    std::string text, node, domain, resource, str;
  } kValid[] = {
      {"Al@Ex-1.ORG/Desk", "Al", "ex-1.org", "Desk", "Al@ex-1.org/Desk"},
      {"host/a@b/c d", "", "host", "a@b/c d", "host/a@b/c d"},
      {"@host/", "", "host", "", "host"},
      {"\x18\xC3\x84@\xC3\x84/\x1F", "\x18\xC3\x84", "\xC3\x84", "\x1F",
       "\x18\xC3\x84@\xC3\x84/\x1F"},
      {longest + '@' + longest_domain + '/' + longest, longest, longest_domain, longest,
       longest + '@' + longest_domain + '/' + longest},
  };
  for (const auto& c : kValid) {
    const Jid jid(c.text);
    EXPECT_EQ(std::tie(jid.Node(), jid.Domain(), jid.Resource()),
              std::tie(c.node, c.domain, c.resource));
    EXPECT_EQ(jid.Str(), c.str);
    EXPECT_EQ(jid, Jid(c.node, c.domain, c.resource));
  }

  // The last four are one byte too long. The final domain has 1024 bytes though each label stays
  // within 63, so only the total can rule it out.
  std::vector<std::string> invalid = {"",
                                      "a@",
                                      "/r",
                                      "a@/r",
                                      "a@b@c",
                                      "a..b",
                                      ".a",
                                      "a.",
                                      "-a.b",
                                      "a.b-",
                                      "a_b",
                                      "h:5222",
                                      "h/\x17",
                                      "h/\x7F",
                                      label + 'x',
                                      longest + "x@h",
                                      "h/x" + longest,
                                      "x." + longest_domain.substr(1)};
  // Each character stands alone as a node. 0x17 is refused here, although 0x18 is valid above.
  for (const char c : std::string(" \"&':<>\x17\x7F")) invalid.push_back(std::string(1, c) + "@h");
  for (const std::string& text : invalid) EXPECT_EQ(Jid(text), JID_EMPTY) << text;
  // Separate parts can hold separators that parsing would have split on, so these must be refused
  // too.
  EXPECT_TRUE(Jid("a/b", "h", "").empty());
  EXPECT_TRUE(Jid("a@b", "h", "").empty());
}

TEST(JidTest, ComparesAndDerives) {
  // Sorted by node, then domain, then resource, with an empty part first. Array position thus
  // gives the expected answer for each pair.
  const Jid ascending[] = {Jid(), Jid("z"), Jid("A@z"), Jid("a@b"), Jid("a@b/r"), Jid("a@c")};
  for (const Jid& a : ascending) {
    for (const Jid& b : ascending) {
      EXPECT_EQ(a < b, &a < &b);
      EXPECT_EQ(a == Jid(b.Str()), &a == &b);
    }
  }
  const Jid full("a@b/r");
  EXPECT_TRUE(full.IsFull() && !full.IsBare());
  EXPECT_TRUE(full.BareJid().IsBare() && !full.BareJid().IsFull());
  EXPECT_EQ(full.BareJid().Str(), "a@b");
  EXPECT_TRUE(full.BareEquals(Jid("a@b/s")));
  EXPECT_FALSE(full.BareEquals(Jid("A@b/r")) || full.BareEquals(JID_EMPTY));
  EXPECT_TRUE(JID_EMPTY.IsBare() && !JID_EMPTY.IsValid());
  // Each byte is added to five times the sum so far, without separators. 0xFF counts as -1, a
  // signed char, which gives 2914.
  EXPECT_EQ(Jid("a@b/\xFF").Hash(), (97u * 5 + 98) * 5 - 1);

  // With true the text is kept unparsed as the node, and there is no printable or bare form. With
  // false even a valid address gives the empty JID.
  const Jid special(true, "not a node");
  EXPECT_EQ(special.Node(), "not a node");
  EXPECT_TRUE(special.Str().empty() && special.BareJid().empty() && !special.IsBare());
  EXPECT_TRUE(Jid(false, "a@b").empty());
}

}  // namespace
}  // namespace xmpp
