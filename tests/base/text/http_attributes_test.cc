#include "base/text/http_attributes.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(HttpAttributes, Parses) {
  const std::pair<std::string_view, HttpAttributeList> kCases[] = {
      {" \t", {}},
      {"bytes=100-", {{"bytes", "100-"}}},
      {R"( Digest a="x, y",b=2, a="")", {{"Digest", ""}, {"a", "x, y"}, {"b", "2"}, {"a", ""}}},
      {R"(a="q\"\\" b=c)", {{"a", "q\"\\"}, {"b", "c"}}},
      {R"(a="open\)", {{"a", "open\\"}}},
      {"NTLM YQ== YWI=", {{"NTLM", ""}, {"YQ==", ""}, {"YWI=", ""}}},
      {"=x,=,", {{"", "x"}, {"", ""}}},
  };
  for (const auto& [text, expected] : kCases)
    EXPECT_EQ(HttpParseAttributes(text), expected) << text;
}

TEST(HttpAttributes, FindsTheFirstOfExactlyThatName) {
  const HttpAttributeList list = HttpParseAttributes("A=0 a=1 a=2");
  std::string name, value;
  EXPECT_TRUE(HttpHasAttribute(list, "a", &value));
  EXPECT_FALSE(HttpHasAttribute(list, "b", &value));
  EXPECT_EQ(value, "1");
  EXPECT_TRUE(HttpHasNthAttribute(list, 2, &name, &value));
  EXPECT_FALSE(HttpHasNthAttribute(list, 3, &name, &value));
  EXPECT_EQ(name + value, "a2");
}

TEST(HttpAttributes, Quotes) { EXPECT_EQ(HttpQuoteString(R"(a"b\)"), R"("a\"b\\")"); }

}  // namespace
}  // namespace base
