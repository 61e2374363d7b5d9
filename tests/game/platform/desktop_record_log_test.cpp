/*
 * Checks that the desktop record log keeps records in a database file, sends them to a server in
 * batches, and reports a store it cannot use. A log is filled and flushed inside a block, so it is
 * closed before the file is read back through ReadRecent. Warnings are read from the test context,
 * which must exist before the log does.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "game/platform/desktop_record_log.h"
#include "support/temp_cleanup.h"
#include "support/http_test_server.h"
#include "support/sqlite_full_disk.h"
#include "support/test_context.h"

using fw::testing::HttpTestResponse;

TEST(DesktopRecordLogTest, RecordsSurviveAndGoOutInBatchesAfterTheServerRecovers) {
  std::string path = (fw::testing::TestScratchDir() / "record_log_test.db").string();
  std::filesystem::remove(path);
  fw::testing::HttpTestServer server;
  std::atomic<int> hits{0};
  server.Route("/revenue", [&](const fw::testing::HttpTestRequest&) {
    // Refuses twice and then accepts, so the three requests awaited below are two failures and the
    // success.
    return ++hits <= 2 ? HttpTestResponse::Status(503, "busy") : HttpTestResponse::Status(200);
  });
  fw::testing::TestContext ctx;  // captures the upload warnings
  {
    DesktopRecordLog::Options o;
    o.databasePath = path;
    o.uploadUrl = server.Url("/revenue");
    o.firstRetrySeconds = 0.05;
    o.maxRetrySeconds = 0.1;
    o.label = "test revenue log";
    DesktopRecordLog log(o);
    for (int i = 0; i < 3; ++i) log.Append("ad_impression", nlohmann::json{{"n", i}}.dump());
    ASSERT_TRUE(server.WaitForRequests(3));
    log.Flush();
  }
  EXPECT_TRUE(ctx.log().Contains("test revenue log upload to"));
  auto requests = server.Requests();
  auto body = nlohmann::json::parse(requests.back().body);
  // The accepted request carries all three records, so the refusals lost none and the retry did
  // not split them.
  EXPECT_EQ(body["records"].size(), 3u);
  auto kept = DesktopRecordLog::ReadRecent(path, 10);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept.value().size(), 3u);
  EXPECT_TRUE(kept.value()[2].uploaded);
  // Rows come back oldest first: index 0 holds n = 0.
  EXPECT_EQ(nlohmann::json::parse(kept.value()[0].body)["n"], 0);
  std::filesystem::remove(path);
}

TEST(DesktopRecordLogTest, AnUnopenableLogIsNamedAndRecordsAreDroppedWithoutACrash) {
  fw::testing::TestContext ctx;
  {
    DesktopRecordLog::Options o;
    // Folders cannot be created under /proc, so opening fails for any user, root included.
    o.databasePath = "/proc/no_such_dir/log.db";
    o.label = "test log";
    DesktopRecordLog log(o);
    log.Append("x", "{}");
    log.Flush();
  }
  EXPECT_TRUE(ctx.log().Contains("test log /proc/no_such_dir/log.db cannot be opened"));
  EXPECT_FALSE(DesktopRecordLog::ReadRecent("/proc/no_such_dir/log.db", 5));
}

// "database or disk is full" read as damage: a full disk is named as one and nothing is moved.
TEST(DesktopRecordLogTest, AFullDiskIsSaidToBeFullNotDamaged) {
  std::string path = (fw::testing::TestScratchDir() / "record_log_full.db").string();
  fw::testing::TestContext ctx;
  {
    // Declared before the log so that it outlives it: the disk is still full while the log closes.
    fw::testing::SqliteFullDisk full;
    DesktopRecordLog::Options o;
    o.databasePath = path;
    o.label = "test log";
    DesktopRecordLog log(o);
    log.Append("x", "{}");
    log.Flush();
  }
  EXPECT_TRUE(ctx.log().Contains("test log " + path + " cannot be used now (the disk is full)"));
  EXPECT_FALSE(ctx.log().Contains("damaged"));
  // SQLite's own wording must not reach the message.
  EXPECT_FALSE(ctx.log().Contains("database or disk is full"));
}
