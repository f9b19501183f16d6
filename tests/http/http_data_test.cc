#include "http/http_data.h"

#include <gmock/gmock.h>

#include "http/http_date.h"
#include "http/url.h"
#include "tests/support/scripted_stream.h"

namespace base {
namespace {

using testing::ElementsAre;
using testing::Pair;

TEST(HttpVocabulary, NamesAndClasses) {
  EXPECT_EQ(HttpHeaderToString(HttpHeader::kResumeListing), "Terrorist");
  EXPECT_EQ(HttpHeaderFromString("www-authenticate"), HttpHeader::kWwwAuthenticate);
  EXPECT_EQ(HttpHeaderFromString("Accept"), std::nullopt);
  EXPECT_EQ(HttpVersionFromString("1.0"), HttpVersion::k1_0);
  EXPECT_EQ(HttpVersionFromString("2"), std::nullopt);

  std::string hop_by_hop;
  for (int id = 0; id <= static_cast<int>(HttpHeader::kResumeListing); ++id) {
    const auto header = static_cast<HttpHeader>(id);
    if (!HttpHeaderIsEndToEnd(header)) hop_by_hop.append(HttpHeaderToString(header)) += " ";
  }
  EXPECT_EQ(hop_by_hop,
            "Connection Keep-Alive Proxy-Authenticate Proxy-Authorization TE Trailers "
            "Transfer-Encoding Upgrade ");
}

TEST(HttpData, MergesHeadersByTheirRules) {
  HttpResponseData data;
  data.SetHeader(HttpHeader::kWwwAuthenticate, "Digest");
  data.SetHeader("www-authenticate", "Basic");
  data.SetHeader("Accept", "a");
  data.SetHeader("ACCEPT", "b");
  data.SetHeader("Accept", "c", /*append=*/false);
  data.SetHeader("etag", "old");
  data.PutHeader(HttpHeader::kETag, "new");
  data.PutHeader(HttpHeader::kETag, "ignored", /*overwrite=*/false);
  EXPECT_THAT(data.headers,
              ElementsAre(Pair("Accept", "a,b"), Pair("Accept", "c"), Pair("ETag", "new"),
                          Pair("WWW-Authenticate", "Digest"), Pair("www-authenticate", "Basic")));

  std::string value;
  EXPECT_TRUE(data.HasHeader("WWW-AUTHENTICATE", &value));
  EXPECT_EQ(value, "Digest");
  EXPECT_EQ(data.ClearHeader("accept"), 2u);
  EXPECT_FALSE(data.HasHeader("Accept"));
}

TEST(HttpData, StartLines) {
  // What a line reads as, or the untouched record.
  const std::pair<const char*, const char*> kRequests[] = {
      {"head  /a?b  HTTP/1.0", "HEAD /a?b HTTP/1.0"},
      {"CONNECT http://h/ HTTP/1.1", "CONNECT http://h/ HTTP/1.1"},
      {"PATCH /a HTTP/1.0", nullptr},
      {"POST /a HTTP/1.2", nullptr},
      {"POST /a HTTP/2.0", nullptr},
      {"POST /a HTTP/4294967297.0", nullptr},
      {"POST /a b HTTP/1.0", nullptr},
      {"POST HTTP/1.0", nullptr},
      {"", nullptr},
  };
  for (const auto& [line, expected] : kRequests) {
    HttpRequestData request;
    EXPECT_EQ(request.ParseLeader(line), expected ? HTTP_ERR_NONE : HTTP_ERR_PROTOCOL) << line;
    EXPECT_EQ(request.FormatLeader(), expected ? expected : "GET  HTTP/1.1");
  }
  const std::pair<const char*, const char*> kResponses[] = {
      {"HTTP/1.0 404   Not  Found", "HTTP/1.0 404 Not  Found"},
      {"HTTP/1.1 200", "HTTP/1.1 200"},
      {"HTTP/1.0 OK", nullptr},
      {"HTTP/0.9 200", nullptr},
      {"ICY 200 OK", nullptr},
  };
  for (const auto& [line, expected] : kResponses) {
    HttpResponseData response;
    EXPECT_EQ(response.ParseLeader(line), expected ? HTTP_ERR_NONE : HTTP_ERR_PROTOCOL) << line;
    EXPECT_EQ(response.FormatLeader(), expected ? expected : "HTTP/1.1 500");
  }
}

TEST(HttpData, AnnouncesTheBytesThatWillBeSent) {
  const struct {
    std::optional<uint64_t> size;
    uint64_t offset;
    const char* name;
    const char* value;
  } kCases[] = {
      {1000, 400, "Content-Length", "600"},
      {std::nullopt, 0, "Transfer-Encoding", "chunked"},
      {1000, 1001, "Content-Length", "0"},
      {0xFFFFFFFE, 0, "Content-Length", "4294967294"},
      {0x100000005, 0, "Transfer-Encoding", "chunked"},
  };
  HttpResponseData response;
  for (const auto& c : kCases) {
    auto document = std::make_unique<test::ScriptedStream>();
    document->announced_size = c.size;
    response.SetSuccess("a/b", std::move(document), 206, c.offset);
    EXPECT_THAT(response.headers,
                testing::UnorderedElementsAre(Pair("Content-Type", "a/b"), Pair(c.name, c.value)));
  }
  response.message = "stale";
  response.SetRedirect("http://h/", 301);
  EXPECT_EQ(response.FormatLeader(), "HTTP/1.1 301");
  EXPECT_THAT(response.headers,
              ElementsAre(Pair("Content-Length", "0"), Pair("Content-Type", "a/b"),
                          Pair("Location", "http://h/")));
}

TEST(HttpData, KeepAlive) {
  HttpResponseData data;
  EXPECT_TRUE(HttpShouldKeepAlive(data));
  data.version = HttpVersion::k1_0;
  EXPECT_FALSE(HttpShouldKeepAlive(data));
  data.SetHeader("Connection", "keep-alive");
  EXPECT_TRUE(HttpShouldKeepAlive(data));
  data.SetHeader("Proxy-Connection", "close");
  EXPECT_FALSE(HttpShouldKeepAlive(data));
}

TEST(HttpDate, ToSeconds) {
  constexpr uint32_t kExample = 784111777;
  const std::pair<const char*, std::optional<uint32_t>> kCases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", kExample},
      {"Sun, 6 NOV 1994 08:49:37 pdt", kExample + 7 * 3600},
      {"Sun, 06 Nov 1994 08:49:37 +0130", kExample - 5400},
      {"Sun, 06 Nov 1994 08:49:37 -0800", kExample + 8 * 3600},
      {"Sun, 06 Nov 1994 08:49:37 K", kExample + 10 * 3600},
      {"Sun, 06 Nov 1994 08:49:37 Y", kExample - 12 * 3600},
      {"Thu, 02 Xyz 1970 00:00:00 UT", 86400},
      {"Thu, 29 Feb 2052 00:00:00 GMT", 2592777600},
      {"Sun, 06 Nov 1994 08:49:37 J", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 +01x0", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37", std::nullopt},
      {"Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},
      {"Wed, 31 Dec 1969 23:59:59 GMT", std::nullopt},
      {"Mon, 01 Jan 2200 00:00:00 GMT", std::nullopt},
  };
  for (const auto& [text, seconds] : kCases) EXPECT_EQ(HttpDateToSeconds(text), seconds) << text;
}

TEST(Url, Parts) {
  const std::pair<const char*, const char*> kCases[] = {
      {"http://host", "host 80 / "},
      {"HTTPS://host:8443/a?b=1?c", "host 8443 /a ?b=1?c secure"},
      {"https://host/a:b", "host 443 /a:b  secure"},
      {"http://host:81", "host 81 / "},
      {"http://host?q", "host 80 / ?q"},
      {"http://host:65616/", " 0  "},
      {"http://user:secret@host/", " 0  "},
      {"http:///a", " 0  "},
      {"ftp://host/", " 0  "},
      {"/relative", " 0  "},
  };
  for (const auto& [text, parts] : kCases) {
    const Url url(text);
    EXPECT_EQ(url.host + " " + std::to_string(url.port) + " " + url.path + " " + url.query +
                  (url.secure ? " secure" : ""),
              parts);
  }
}

}  // namespace
}  // namespace base
