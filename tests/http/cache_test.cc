#include <gmock/gmock.h>

#include "base/io/filesystem.h"
#include "http/file_disk_cache.h"
#include "http/http_cache_policy.h"
#include "tests/http/client_rig.h"
#include "tests/support/temp_folder.h"

namespace base {
namespace {

using test::Answer;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

bool Store(DiskCache& cache, const std::string& id, std::string_view content) {
  return cache.LockResource(id) &&
         cache.WriteResource(id, 0)->WriteAll(content.data(), content.size()) ==
             StreamResult::kSuccess &&
         cache.UnlockResource(id);
}

TEST(DiskCache, AResourceIsLockedWrittenAndThenRead) {
  const test::TempFolder folder;
  FileDiskCache cache;
  EXPECT_FALSE(cache.LockResource("early"));
  ASSERT_TRUE(cache.Initialize(folder.Text("a/cache"), 100));
  EXPECT_FALSE(cache.Initialize(folder.Text("again"), 100));

  const std::string id = "../a%b.c";
  EXPECT_EQ(cache.WriteResource(id, 1), nullptr);
  ASSERT_TRUE(cache.LockResource(id));
  EXPECT_FALSE(cache.LockResource(id));
  auto writer = cache.WriteResource(id, 1);
  writer->WriteAll("text", 4);
  ASSERT_TRUE(cache.UnlockResource(id));
  EXPECT_EQ(cache.ReadResource(id, 1), nullptr);
  writer->Close();
  EXPECT_EQ(folder.Read("a/cache/..%2fa%25b.c.1"), "text");

  auto reader = cache.ReadResource(id, 1);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(cache.ReadResource(id, 2), nullptr);
  EXPECT_FALSE(cache.LockResource(id) || cache.DeleteResource(id) || cache.Purge());
  reader.reset();

  folder.Write("a/cache/notes.txt", "not the cache's");
  FileDiskCache later;
  ASSERT_TRUE(later.Initialize(folder.Text("a/cache"), 100));
  EXPECT_TRUE(later.HasResource(id));
  EXPECT_EQ(later.total_size(), 4u);
  EXPECT_TRUE(later.Purge());
  EXPECT_FALSE(later.HasResource(id) || folder.Exists("a/cache/..%2fa%25b.c.1"));
  EXPECT_TRUE(folder.Exists("a/cache/notes.txt"));
}

TEST(DiskCache, EvictsTheOldestThatIsNotInUse) {
  struct AgedCache : FileDiskCache {
    using DiskCache::AddStoredFile;
  };
  const test::TempFolder folder;
  AgedCache cache;
  ASSERT_TRUE(cache.Initialize(folder.Text(), 12));
  for (const auto& [name, time] : {std::pair{"old.0", 3}, {"older.0", 2}, {"open.0", 1}}) {
    cache.AddStoredFile(Pathname(folder.Write(name, "1234")), 4, time);
  }
  const auto reader = cache.ReadResource("open", 0);
  ASSERT_TRUE(Store(cache, "new", "1234"));
  ASSERT_TRUE(Store(cache, "new", "12"));
  EXPECT_FALSE(cache.HasResource("older") || folder.Exists("older.0"));
  EXPECT_TRUE(cache.HasResource("old") && cache.HasResource("open") && cache.HasResource("new"));
  EXPECT_EQ(cache.total_size(), 10u);
}

void SetHeaders(HttpData& data, std::string_view lines) {
  for (const std::string& line : SplitString(lines, "|")) {
    data.SetHeader(line.substr(0, line.find(':')), line.substr(line.find(':') + 1));
  }
}

TEST(HttpCachePolicy, WhatMayBeStored) {
  const struct {
    const char* request;
    uint32_t status;
    const char* headers;
    bool cacheable;
  } kCases[] = {
      {"HEAD /a", 410, "", true},
      {"GET /a", 404, "", false},
      {"GET /a?b", 200, "", false},
      {"GET /a?b", 404, "Expires:0", true},
      {"GET /a?b", 200, "Cache-Control:public, max-age=1", true},
      {"GET /a", 200, "Cache-Control:public, No-Store, max-age=1", false},
      {"POST /a", 200, "Cache-Control:public", false},
      {"GET /a", 206, "Cache-Control:public|Content-Range:bytes 1-2/3", false},
  };
  for (const auto& c : kCases) {
    HttpRequestData request;
    request.ParseLeader(std::string(c.request) + " HTTP/1.1");
    HttpResponseData response;
    response.status = c.status;
    SetHeaders(response, c.headers);
    EXPECT_EQ(HttpIsCacheable(request, response), c.cacheable) << c.request << " " << c.headers;
  }
}

TEST(HttpCachePolicy, FreshnessAndValidators) {
  constexpr int64_t kDate = 3600;
  const struct {
    const char* headers;
    int fresh_seconds;
    bool weak;
    bool strong;
  } kCases[] = {
      {"Cache-Control:max-age=50|Age:20|Expires:Thu, 01 Jan 1970 02:00:00 GMT", 30, false, false},
      {"Expires:Thu, 01 Jan 1970 01:01:00 GMT|ETag:w/\"a\"", 60, true, false},
      {"Last-Modified:Thu, 01 Jan 1970 00:45:00 GMT", 99, true, true},
      {"Last-Modified:Thu, 01 Jan 1970 00:59:00 GMT|Expires:0", 0, true, false},
      {"ETag:\"a\"", 0, true, true},
  };
  const HttpRequestData whole;
  HttpRequestData part;
  part.SetHeader("Range", "bytes=1-");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.headers);
    HttpResponseData stored;
    SetHeaders(stored, c.headers);
    EXPECT_EQ(HttpJudgeFreshness(stored, kDate), HttpFreshness::kUnusable);
    stored.SetHeader("Date", "Thu, 01 Jan 1970 01:00:00 GMT");
    int fresh = 0;
    while (HttpJudgeFreshness(stored, kDate + fresh) == HttpFreshness::kFresh) ++fresh;
    EXPECT_EQ(fresh, c.fresh_seconds);
    EXPECT_EQ(HttpCanValidate(whole, stored), c.weak);
    EXPECT_EQ(HttpCanValidate(part, stored), c.strong);
  }
}

const std::string kDate = "Date: Sat, 01 Jan 2000 00:00:00 GMT\r\n";
const std::string kForEver = "Cache-Control: max-age=4000000000\r\n";
constexpr char kUrl[] = "http://host/a";
constexpr char kStem[] = "GET_http%3a%2f%2fhost%2fa";

struct CacheFolder {
  test::TempFolder folder;
  FileDiskCache cache;
};

class HttpCacheTest : public testing::Test, public CacheFolder, public test::ClientRig {
 protected:
  HttpCacheTest() {
    cache.Initialize(folder.Text(), 1 << 20);
    client->set_cache(&cache);
  }

  std::string LastRequest() { return pool.streams.back()->TakeWritten(); }
};

TEST_F(HttpCacheTest, AFreshEntryAnswersWithoutARequest) {
  client->PrepareGet(kUrl);
  pool.answers = {Answer(200, kDate + kForEver + "Keep-Alive: 5\r\n", "hello")};
  client->Start();
  EXPECT_EQ(client->response().document, nullptr);
  EXPECT_EQ(folder.Read(kStem + std::string(".0")), kForEver + "Content-Length: 5\r\n" + kDate);

  uint32_t announced = 0;
  client->SignalHeaderComplete.Connect(this, [&](auto*, bool, uint32_t size) { announced = size; });
  Get(kUrl, {});
  EXPECT_THAT(results, ElementsAre(HTTP_ERR_NONE));
  EXPECT_EQ(client->response().status, 200u);
  EXPECT_EQ(body, "hello");
  EXPECT_EQ(announced, 5u);

  Filesystem::DeleteFile(folder.Path(kStem + std::string(".1")));
  Get(kUrl, {});
  EXPECT_THAT(results, ElementsAre(HTTP_ERR_CACHE));
  Get(kUrl, {Answer(200, "", "anew")});
  EXPECT_EQ(body, "anew");
}

TEST_F(HttpCacheTest, AStoredFailureStaysAFailure) {
  Get(kUrl, {Answer(410, kDate + kForEver, "gone")});
  Get(kUrl, {});
  EXPECT_EQ(client->response().status, 410u);
  EXPECT_EQ(body, "gone");
}

TEST_F(HttpCacheTest, AStaleEntryIsReplacedOrConfirmed) {
  Get(kUrl, {Answer(200, kDate + "ETag: \"1\"\r\n", "one")});
  Get(kUrl, {Answer(200, kDate + "ETag: \"2\"\r\nLast-Modified: then\r\nX: old\r\n", "two")});
  EXPECT_THAT(LastRequest(), HasSubstr("If-None-Match: \"1\"\r\n"));
  EXPECT_EQ(body, "two");

  for (const bool from_server : {true, false}) {
    Get(kUrl, {Answer(304, kDate + kForEver + "X: new\r\n")});
    EXPECT_EQ(pool.answers.empty(), from_server);
    EXPECT_THAT(results, ElementsAre(HTTP_ERR_NONE));
    EXPECT_EQ(client->response().status, 200u);
    EXPECT_EQ(client->response().Header("X"), "new");
    EXPECT_EQ(client->response().Header("Content-Length"), "3");
    EXPECT_EQ(body, "two");
    EXPECT_FALSE(client->request().HasHeader("If-None-Match"));
  }
  EXPECT_THAT(LastRequest(), HasSubstr("If-Modified-Since: then\r\nIf-None-Match: \"2\"\r\n"));
}

TEST_F(HttpCacheTest, ABodyThatWasCutOffIsNotKept) {
  const std::string whole = Answer(200, kDate + kForEver + "ETag: \"1\"\r\n", "hello");
  for (const bool reset : {true, false}) {
    Get(kUrl, {whole.substr(0, whole.size() - 1)});
    EXPECT_EQ(body, "hell");
    reset ? client->Reset() : void(pool.streams.back()->HangUp());
    EXPECT_EQ(cache.total_size(), 0u);
  }
  Get(kUrl, {whole});
  EXPECT_THAT(LastRequest(), Not(HasSubstr("If-None-Match")));
  EXPECT_EQ(body, "hello");
}

}  // namespace
}  // namespace base
