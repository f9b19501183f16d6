#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "base/text/ascii.h"
#include "base/text/base64.h"
#include "base/text/crypt_string.h"
#include "base/text/escape.h"
#include "base/text/hex.h"
#include "base/text/md5.h"
#include "base/text/number.h"
#include "base/text/random.h"
#include "base/text/utf.h"

namespace base {
namespace {

using namespace std::string_view_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using TextPair = std::pair<std::string_view, std::string_view>;

TEST(AsciiTest, OnlyAsciiLettersHaveCase) {
  EXPECT_EQ(ToLowerAscii("@AZ[`\xC4"), "@az[`\xC4");
  EXPECT_TRUE(EqualsIgnoreCase("Content-Length", "content-LENGTH"));
  EXPECT_FALSE(EqualsIgnoreCase("[", "{"));
  EXPECT_LT(CompareIgnoreCase("a", "B"), 0);
  EXPECT_LT(CompareIgnoreCase("A", "ab"), 0);
  EXPECT_GT(CompareIgnoreCase("\xC4", "z"), 0);
  EXPECT_TRUE(StartsWithIgnoreCase("Basic x", "BASIC"));
  EXPECT_FALSE(StartsWithIgnoreCase("Bas", "BASIC"));
  EXPECT_TRUE(EndsWithIgnoreCase("a.JPG", ".jpg"));
  EXPECT_FALSE(EndsWithIgnoreCase("pg", ".jpg"));
}

TEST(AsciiTest, TrimsAndSplits) {
  EXPECT_EQ(Trim(" \t a b\r\n"), "a b");
  EXPECT_EQ(Trim("  "), "");
  EXPECT_THAT(SplitString("a,,b,", ","), ElementsAre("a", "", "b"));
  EXPECT_THAT(SplitString("", ","), IsEmpty());
  std::vector<std::string> pieces = {"kept"};
  SplitString(";a,b", ",;", &pieces);
  EXPECT_THAT(pieces, ElementsAre("kept", "", "a", "b"));
}

TEST(AsciiTest, FormatReportsWhatFitted) {
  char buffer[4];
  EXPECT_EQ(FormatBounded(buffer, "%d", 123456), 3u);
  EXPECT_STREQ(buffer, "123");
  EXPECT_EQ(FormatBounded({}, "%d", 1), 0u);
  EXPECT_EQ(StringPrintf("%5000d", 1).size(), 4095u);
}

TEST(NumberTest, StrictParsingTakesOnlyAWholeNumberThatFits) {
  EXPECT_EQ(ParseNumber<uint16_t>("65535"), 65535);
  EXPECT_EQ(ParseNumber<int>("-7"), -7);
  EXPECT_EQ(ParseNumber<uint64_t>("1fFFFFFFF", 16), 0x1FFFFFFFFu);
  for (const char* text : {"", "65536", "-1", "+1", " 1", "1 ", "1x"}) {
    EXPECT_EQ(ParseNumber<uint16_t>(text), std::nullopt) << text;
  }
}

TEST(NumberTest, LenientParsingTakesWhatItCan) {
  const std::pair<const char*, int> cases[] = {{" 12ab", 12},
                                               {"+5", 5},
                                               {"-5", -5},
                                               {"+-5", 0},
                                               {"x", 0},
                                               {"", 0},
                                               {"99999999999", INT32_MAX},
                                               {"-99999999999", INT32_MIN}};
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseLeadingNumber(text), value) << text;
}

TEST(Base64Test, MatchesTheVectorsOfRfc4648) {
  const TextPair cases[] = {{"", ""},        {"f", "Zg=="},         {"fo", "Zm8="},
                            {"foo", "Zm9v"}, {"fooba", "Zm9vYmE="}, {"\xFB\xFF\0"sv, "+/8A"}};
  for (const auto& [data, text] : cases) {
    EXPECT_EQ(Base64::Encode(data), text);
    EXPECT_EQ(Base64::Decode(text), data);
  }
}

TEST(Base64Test, DecodingSkipsStrayCharactersAndStopsAtPadding) {
  const TextPair cases[] = {{"\nQ\nU\r\nJ D\xFF", "ABC"},
                            {"QQ==QUJD", "A"},
                            {"QUI=QUJD", "AB"},
                            {"QQ\n==QUJD", "A"},
                            {"=Q=UJD", "ABC"},
                            {"QUJDQ", "ABC"},
                            {"QUI", "AB"}};
  for (const auto& [text, data] : cases) EXPECT_EQ(Base64::Decode(text), data) << text;
  EXPECT_TRUE(IsBase64Encoded(""));
  EXPECT_TRUE(IsBase64Encoded("Az09+/"));
  EXPECT_FALSE(IsBase64Encoded("QQ=="));
}

TEST(EscapeTest, BufferFunctionsWriteOnlyWholePiecesAndTerminate) {
  const TextTransform escape = [](auto out, auto in) { return Escape(out, in, "/", '%'); };
  const TextTransform unescape = [](auto out, auto in) { return Unescape(out, in, '%'); };
  const TextTransform prefix = [](auto out, auto in) { return PrefixEscape(out, in, ",", '^'); };
  const TextTransform unprefix = [](auto out, auto in) { return PrefixUnescape(out, in, '^'); };
  const struct {
    TextTransform transform;
    std::string_view source;
    size_t size;
    std::string_view expected;
  } cases[] = {
      {UrlEncodeBuffer, "a b/c~\x7F\x01\xE4", 99, "a%20b%2fc~%7f%01\xE4"},
      {UrlEncodeBuffer, "a b", 4, "a"},
      {UrlEncodeBuffer, "a b", 5, "a%20"},
      {UrlDecodeBuffer, "a+%2F%2f%4", 99, "a //%4"},
      {escape, "a/%+", 99, "a%2f%25+"},
      {unescape, "a%2f%25+%", 99, "a/%+%"},
      {prefix, "a,^", 99, "a^,^^"},
      {prefix, "a,b", 3, "a"},
      {unprefix, "a^,^^^", 99, "a,^^"},
      {HexEncode, "\x01\xAB", 99, "01ab"},
      {HexEncode, "\x01\xAB", 4, "01"},
      {HexDecode, "4a4B4", 99, "JK"},
      {HexDecode, "4a4B", 2, "J"},
      {HtmlEncode, "<a'\"&>\xE2\x82\xAC\xC3", 99, "&lt;a&#39;&quot;&amp;&gt;&#8364;&#195;"},
      {HtmlEncode, "a<b", 5, "a"},
      {XmlDecode, "&lt;&gt;&apos;&quot;&amp;&#65;&#x20ac;", 99, "<>'\"&A\xE2\x82\xAC"},
      {XmlDecode, "x&bogus;y", 99, "x"},
      {XmlDecode, "x&#65y;", 99, "x"},
      {XmlDecode, "x&#65", 99, "x"},
      {XmlDecode, "x&#4294967361;", 99, "x"},
      {HtmlDecode, "x&#x20ac;y", 4, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<char> buffer(c.size, '*');
    EXPECT_EQ(c.transform({buffer.data(), 0}, c.source), 0u);
    EXPECT_EQ(buffer[0], '*');
    EXPECT_EQ(c.transform(buffer, c.source), c.expected.size());
    EXPECT_EQ(buffer.data(), c.expected);
  }
}

TEST(EscapeTest, StringFormsHaveRoomForTheWorstCase) {
  EXPECT_EQ(TransformStringSized("//", UrlEncodeBuffer), "%2f%2f");
  EXPECT_EQ(TransformStringSized("ab", UrlDecodeBuffer), "ab");
  EXPECT_EQ(Escape("\\|", FilenameIllegalChars(), '%'), "%5c%7c");
  EXPECT_EQ(Unescape("ab", '%'), "ab");
  EXPECT_EQ(HexDecode(HexEncode("\0\xFF"sv)), "\0\xFF"sv);
  EXPECT_EQ(HexEncodeNibble(16), '!');
  for (const char c : "\x1F:?\\") EXPECT_EQ(SafeFilenameChar(c), '_');
  for (const char c : {' ', '\xE4'}) EXPECT_EQ(SafeFilenameChar(c), c);
}

TEST(EscapeTest, FormEncoding) {
  EXPECT_EQ(UrlEncode("a b/c-_.!~*'()\xE4"), "a+b%2Fc-_.!~*'()%E4");
  const TextPair cases[] = {{"a+b%2f%E4", "a b/\xE4"}, {"%4", "?4"}, {"%zz", "?zz"}, {"%", "?"}};
  for (const auto& [text, decoded] : cases) EXPECT_EQ(UrlDecode(text), decoded);
}

TEST(UtfTest, CodePointsAtTheEdgesOfEachLength) {
  const std::pair<char32_t, std::string_view> cases[] = {{0x7F, "\x7F"},
                                                         {0x80, "\xC2\x80"},
                                                         {0x7FF, "\xDF\xBF"},
                                                         {0x800, "\xE0\xA0\x80"},
                                                         {0xD800, "\xED\xA0\x80"},
                                                         {0x10000, "\xF0\x90\x80\x80"},
                                                         {0x1FFFFF, "\xF7\xBF\xBF\xBF"}};
  char buffer[4];
  char32_t decoded = 0;
  for (const auto& [code_point, bytes] : cases) {
    EXPECT_EQ(std::string_view(buffer, Utf8Encode(buffer, code_point)), bytes);
    EXPECT_EQ(Utf8Encode({buffer, bytes.size() - 1}, code_point), 0u);
    EXPECT_EQ(Utf8Decode(bytes, &decoded), bytes.size());
    EXPECT_EQ(decoded, code_point);
    EXPECT_EQ(Utf8Decode(bytes.substr(0, bytes.size() - 1), &decoded), 0u);
  }
  EXPECT_EQ(Utf8Encode(buffer, 0x200000), 0u);
  for (const char* bad : {"\x80\x80", "\xC3x", "\xF8\x88\x80\x80\x80"}) {
    EXPECT_EQ(Utf8Decode(bad, &decoded), 0u);
  }
}

TEST(UtfTest, ConversionReplacesWhatIsNotUnicode) {
  constexpr std::string_view kText = "a\0\xC3\xA4\xF0\x9F\x98\x80"sv;
  EXPECT_EQ(ToUtf16(kText), u"a\0\u00E4\U0001F600"sv);
  EXPECT_EQ(ToUtf8(ToUtf16(kText)), kText);
  EXPECT_TRUE(IsValidUtf8(kText));
  // An over-long slash must not become a delimiter on its way into a system call.
  EXPECT_EQ(ToUtf16("\xC0\xAFx"), u"\uFFFD\uFFFDx");
  EXPECT_EQ(ToUtf8(std::u16string{0xD800, 'x', 0xDC00}), "\xEF\xBF\xBDx\xEF\xBF\xBD");
  for (const char* bad : {"\xC3", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
    EXPECT_FALSE(IsValidUtf8(bad));
}

TEST(Md5Test, MatchesTheVectorsOfRfc1321) {
  const TextPair cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
                            {"a", "0cc175b9c0f1b6a831c399e269772661"},
                            {"abc", "900150983cd24fb0d6963f7d28e17f72"},
                            {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                            {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                            {Base64::kAlphabet.substr(0, 62), "d174ab98d277d9f5a5611c2c9f419d9f"},
                            {"1234567890123456789012345678901234567890"
                             "1234567890123456789012345678901234567890",
                             "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& [data, digest] : cases) EXPECT_EQ(MD5(data), digest);
}

TEST(Md5Test, PiecesMayStraddleBlocks) {
  const std::string piece(23, 'x');
  MD5Context context;
  MD5Init(&context);
  // 184 bytes leave no room for the length in the last block.
  for (int i = 0; i < 8; ++i) MD5Update(&context, piece.data(), piece.size());
  const MD5Digest digest = MD5Final(&context);
  EXPECT_EQ(HexEncode(std::string(digest.begin(), digest.end())),
            "a473eda9461f29a9a3f7729f5e29dd2f");
}

TEST(RandomTest, ASeedMakesTheSequenceRepeat) {
  SetRandomSeed(1);
  EXPECT_EQ(CreateRandomId(), 0x84BE2329u);
  EXPECT_EQ(CreateRandomString(0), "");
  EXPECT_EQ(CreateRandomString(-1), "");
  EXPECT_EQ(CreateRandomString(6), "hsWuSQ");
  InitRandom();
}

// Whether one linear generator explains both ids, as an eavesdropper would try it. Only 24 bits of
// the state reach the output, and the first byte gives eight of them away.
bool ComeFromTheGenerator(uint32_t first, uint32_t second) {
  const uint64_t bytes = uint64_t{second} << 32 | first;
  for (uint32_t low = 0; low <= 0xFFFF; ++low) {
    uint32_t state = (first & 0xFF) << 16 | low;
    int matched = 0;
    for (; matched < 8 && (state >> 16 & 0xFF) == (bytes >> 8 * matched & 0xFF); ++matched) {
      state = state * 214013 + 2531011;
    }
    if (matched == 8) return true;
  }
  return false;
}

TEST(RandomTest, IdsGiveNothingAwayUnlessSeeded) {
  SetRandomSeed(77);
  uint32_t first = CreateRandomId();
  EXPECT_TRUE(ComeFromTheGenerator(first, CreateRandomId()));

  InitRandom("alice");
  first = CreateRandomId();
  EXPECT_FALSE(ComeFromTheGenerator(first, CreateRandomId()));
  const std::string text = CreateRandomString(10'000);
  EXPECT_TRUE(IsBase64Encoded(text));
  EXPECT_EQ(std::set<char>(text.begin(), text.end()).size(), 64u);
}

TEST(CryptStringTest, CopiesAreIndependentAndTerminateOnlyOnRequest) {
  auto holder = std::make_unique<InsecureCryptStringImpl>("pw");
  std::string& original_text = holder->password();
  const CryptString original(std::move(holder));
  const CryptString copy = original;
  CryptString assigned;
  assigned = original;
  original_text = "changed";
  EXPECT_EQ(original.GetText(), "changed");
  EXPECT_EQ(assigned.GetText(), "pw");

  std::string out = "****";
  copy.CopyTo(out.data(), false);
  EXPECT_EQ(out, "pw**");
  copy.CopyTo(out.data(), true);
  EXPECT_EQ(out, "pw\0*"sv);
  assigned = CryptString();
  assigned.CopyTo(out.data(), true);
  EXPECT_EQ(out, "\0w\0*"sv);
}

TEST(CryptStringTest, WipedBufferGrowsByDoubling) {
  WipedBuffer buffer;
  EXPECT_STREQ(buffer.GetData(), "");
  EXPECT_EQ(buffer.Append(std::string(32, 'a')), 32u);
  EXPECT_EQ(buffer.capacity(), 64u);
  EXPECT_EQ(buffer.Append(CryptString(std::string(100, 'b'))), 132u);
  EXPECT_EQ(buffer.capacity(), 256u);
  EXPECT_EQ(buffer.GetData(), std::string(32, 'a') + std::string(100, 'b'));

  std::string secret = "abc";
  Wipe(secret.data(), 2);
  EXPECT_EQ(secret, "\0\0c"sv);
}

}  // namespace
}  // namespace base
