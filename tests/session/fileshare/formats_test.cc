// What the two sides of a transfer write to each other, and the names that come of it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/io/filesystem.h"
#include "session/fileshare/file_listing.h"
#include "session/fileshare/fileshare_client.h"
#include "session/fileshare/item_name.h"
#include "session/fileshare/local_access.h"
#include "tests/support/temp_folder.h"

namespace p2p {
namespace {

using base::ResumeListing;
using testing::ElementsAre;
using testing::Key;
using Item = FileShareManifest::Item;

std::string Described(const std::string& children) {
  return std::string("<description xmlns=\"") + NS_FILE_SHARE + "\">" + children + "</description>";
}

// The parse result is dereferenced at once, so the text handed in must be well-formed XML. The
// cases below vary what the description holds, not whether it parses.
FileShareDescription Read(const std::string& text) {
  return ReadShareDescription(*xmpp::XmlElement::ForStr(text));
}

TEST(ShareDescriptionTest, WritesItemsPathsAndNote) {
  FileShareDescription description;
  // Even an empty description writes its three child elements, so the other side finds a protocol
  // element; without one the reading test below gets an empty manifest.
  EXPECT_EQ(WriteShareDescription(description).Str(), Described("<manifest/><protocol/><u/>"));

  description.manifest.AddImage("a b.jpg", 1000, 800, 600);
  // A width of 15 is one below the smallest that the reading test accepts, so the item is written
  // as a plain file without an image element. The size is beyond signed 32 bits and must still
  // come out positive.
  description.manifest.AddImage("thin", 4'000'000'000, 15, 600);
  description.manifest.AddFolder("d", SIZE_UNKNOWN);
  description.manifest.AddFile("odd", 1);
  // The cast gives the fourth item a type value that the expected text has no element for: the
  // item is left out whole, and the items before it are written as usual.
  description.manifest.item(3).type = static_cast<FileShareManifest::Type>(3);
  description.supports_http = true;
  description.source_path = "/s/";
  description.preview_path = "/p/";
  description.extra = "a<b";
  EXPECT_EQ(WriteShareDescription(description).Str(),
            Described(R"(<manifest><file size="1000"><name>a b.jpg</name>)"
                      R"(<image width="800" height="600"/></file>)"
                      R"(<file size="4000000000"><name>thin</name></file>)"
                      R"(<folder><name>d</name></folder></manifest>)"
                      R"(<protocol><http><url name="source-path">/s/</url>)"
                      R"(<url name="preview-path">/p/</url></http></protocol><u>a&lt;b</u>)"));
  // The same name travels in two forms: with a plain space in the manifest, and percent-encoded
  // where it is appended to one of the two paths.
  EXPECT_EQ(description.GetItemUrl(0, /*preview=*/false), "/s/a%20b.jpg");
  EXPECT_EQ(description.GetItemUrl(0, /*preview=*/true), "/p/a%20b.jpg");
}

TEST(ShareDescriptionTest, ReadsWhatItKnowsAndSkipsTheRest) {
  const FileShareDescription description = Read(Described(R"(<manifest>
      <file size='1'><name>small</name><image width='16' height='16'/></file>
      <file size='2'><name>large</name><image width='32768' height='32768'/></file>
      <file size='3'><name>wide</name><image width='32769' height='16'/></file>
      <file size='99999999999'><name>flat</name><image width='16'/></file>
      <folder><name>d</name></folder>
      <file size='4'/><file><name/></file><link><name>x</name></link></manifest>
      <protocol><http><url name='source-path'>/old/</url><url name='source-path'>/s/</url>
      <url name='other'>/o/</url><url name='preview-path'>/p/</url></http></protocol>
      <u>first</u><u>second</u>)"));
  // Images keep their type from 16 to 32768 pixels a side. At 32769, or with the height missing,
  // the item stays but turns into a plain file. A size that does not fit 32 bits becomes
  // SIZE_UNKNOWN instead of being cut. Items without a name, and elements of an unknown kind, are
  // skipped.
  EXPECT_THAT(description.manifest.items(),
              ElementsAre(Item{FileShareManifest::T_IMAGE, "small", 1, 16, 16},
                          Item{FileShareManifest::T_IMAGE, "large", 2, 32768, 32768},
                          Item{FileShareManifest::T_FILE, "wide", 3},
                          Item{FileShareManifest::T_FILE, "flat", SIZE_UNKNOWN},
                          Item{FileShareManifest::T_FOLDER, "d", SIZE_UNKNOWN}));
  EXPECT_TRUE(description.supports_http);
  // Of a repeated url the last one counts, while of a repeated note the first one does.
  EXPECT_EQ(description.source_path, "/s/");
  EXPECT_EQ(description.preview_path, "/p/");
  EXPECT_EQ(description.extra, "first");

  const std::string manifest = "<manifest><file><name>a</name></file></manifest>";
  // Without a protocol element the manifest reads as empty, although it lists a file.
  EXPECT_TRUE(Read(Described(manifest)).manifest.empty());
  EXPECT_FALSE(Read(Described(manifest + "<protocol/>")).supports_http);
  EXPECT_FALSE(FileShareSessionClient::IsValidPreviewSize(600, 15));
}

TEST(ShareDescriptionTest, PathsDoNotRepeat) {
  const std::string path = GenerateTemporaryPath();
  EXPECT_THAT(path, testing::StartsWith("/temporary/"));
  // The prefix takes 11 characters and the hexadecimal digits 32, so the first other character is
  // the closing slash, at 11 + 32 = 43.
  EXPECT_EQ(path.substr(11).find_first_not_of("0123456789abcdef"), 32u);
  EXPECT_EQ(path.substr(43), "/");
  EXPECT_NE(path, GenerateTemporaryPath());
}

TEST(FileListingTest, EncodesAndDecodes) {
  const ResumeListing listing = {{"a.txt", {.size = 10, .modified = 5}},
                                 {"b/c|d", {.size = 0, .modified = 0xFFFFFFFF}}};
  // The number in front is the count of entries. A time of 0xFFFFFFFF is written as -1 and has to
  // read back as the same value. A bar inside a name survives because the name runs up to the
  // comma.
  EXPECT_EQ(EncodeFileListing(listing), "2|a.txt,10,5|b/c|d,0,-1|");
  EXPECT_EQ(DecodeFileListing("2|a.txt,10,5|b/c|d,0,-1|"), listing);
  EXPECT_EQ(EncodeFileListing({}), "");
  // The count may promise more than follows: 9 entries are announced and two come. Both have the
  // same name, and the later one, of size 2, replaces the earlier.
  EXPECT_EQ(DecodeFileListing("9|a,1,0|a,2,0|").at("a").size, 2u);
  EXPECT_THAT(NormalizeListing({{"a\\b", {}}, {"d", {.is_folder = true}}}),
              ElementsAre(Key("a/b"), Key("d/")));
}

TEST(FileListingTest, DecodingStopsAtWhatItCannotTake) {
  // Each number is how many entries are kept: decoding ends at the first bad one, but what was
  // read before it stays. The pairs sit on either side of a limit: 8 or 9 digits for the count and
  // for a size, 255 or 256 bytes for a name, 64 or 65 digits for a time. An entry without its
  // closing bar is not taken.
  const std::pair<std::string, size_t> cases[] = {
      {"", 0},
      {"a,1,2", 0},
      {"12345678|a,1,2|", 1},
      {"123456789|a,1,2|", 0},
      {"3|a,1,2|" + std::string(255, 'p') + ",1,2|c,1,2|", 3},
      {"3|a,1,2|" + std::string(256, 'p') + ",1,2|c,1,2|", 1},
      {"3|a,99999999,2|b,100000000,2|c,1,2|", 1},
      {"2|a,1," + std::string(64, '1') + "|b,1," + std::string(65, '1') + "|", 1},
      {"2|a,1,2|b,1,2", 1},
  };
  for (const auto& [text, count] : cases) EXPECT_EQ(DecodeFileListing(text).size(), count) << text;
}

TEST(FileListingTest, ListsOnlyWhatTheSenderCanReadAndNoMoreThanFits) {
  const test::TempFolder folder;
  // A comma would end the name early when the listing is decoded, so a file is left out if its own
  // name or that of a folder above it has one. The name with the DEL character is left out too.
  for (const char* name : {"d/a", "d/e/b", "d/x,y", "d/p,q/r", "d/del\x7f"})
    folder.Write(name, "abc");
  const ResumeListing few = ListLocalFiles(folder.Text());
  EXPECT_THAT(few, ElementsAre(Key("d/a"), Key("d/e/b")));
  EXPECT_EQ(few.at("d/a").size, 3u);

  // An entry takes at most 99 bytes with a ten-digit time, so 400 of them, over 38'000 bytes,
  // cannot fit into 32768. The margin of 110 is more than one entry: a listing that falls shorter
  // than that has stopped too soon.
  for (int i = 0; i < 400; ++i) folder.Write("d/" + std::to_string(i) + std::string(80, 'n'), "");
  const ResumeListing many = ListLocalFiles(folder.Text());
  const std::string text = EncodeFileListing(many);
  EXPECT_LE(text.size(), 32768u);
  EXPECT_GT(text.size(), 32768u - 110);
  EXPECT_EQ(DecodeFileListing(text).size(), many.size());
}

TEST(ItemNameTest, EveryLocalNameIsAllowedAndOrdinaryOnesStay) {
  for (const char* name : {"a.txt", ".profile", "\xE6\x96\x87\xE4\xBB\xB6"}) {
    EXPECT_EQ(MakeLocalName(name), name);
  }
  const std::string long_name = std::string(300, 'a') + ".txt";
  for (const std::string& name :
       std::vector<std::string>{"a:b?", "con", "NUL.txt", "dot.", ".. ", "tab\t", long_name}) {
    EXPECT_TRUE(base::Filesystem::IsAllowedName(MakeLocalName(name))) << name;
    // A staging name is this prefix with more characters behind it, so the prefix of a 300-byte
    // name has to leave room for them.
    EXPECT_TRUE(base::Filesystem::IsAllowedName(MakeStagingPrefix(name) + "01234567.tmp")) << name;
  }
  // Shortening takes from the middle of the name and keeps the extension.
  EXPECT_THAT(MakeLocalName(long_name), testing::EndsWith("a.txt"));
}

TEST(ComposeUrlTest, LeavesOutTheSchemesOwnPort) {
  EXPECT_EQ(ComposeUrl(false, "h", 80, "/p", "?q"), "http://h/p?q");
  EXPECT_EQ(ComposeUrl(true, "h", 443, "/p"), "https://h/p");
  // Port 80 is left out for http only; under https it has to stay, or the URL would lead to 443.
  EXPECT_EQ(ComposeUrl(true, "h", 80, "/p"), "https://h:80/p");
}

}  // namespace
}  // namespace p2p
