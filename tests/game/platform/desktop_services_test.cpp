#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "engine/core/log.h"
#include "game/platform/desktop_analytics_service.h"
#include "game/platform/desktop_remote_config.h"
#include "game/platform/game_settings.h"
#include "support/file_size_limit.h"
#include "support/http_test_server.h"

namespace fs = std::filesystem;
using fw::testing::HttpTestResponse;
using fw::testing::HttpTestServer;

namespace {
// Gives a test its own folder. The process id and test name keep parallel runs apart, and clearing
// the folder first removes what a crashed run with the same name left behind.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("fw_services_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// Sets no upload address, so a service made from these options only writes its local log.
DesktopAnalyticsService::Options LogAt(const std::string& db) {
  DesktopAnalyticsService::Options o;
  o.databasePath = db;
  return o;
}
DesktopRemoteConfig::Options ConfigFrom(const std::string& url, const std::string& saved) {
  DesktopRemoteConfig::Options o;
  o.url = url;
  o.activatedPath = saved;
  return o;
}

// Turns a callback into a wait of at most ten seconds, so a lost callback fails the test and does
// not hang it. It returns void because ASSERT macros need that; a failed ASSERT leaves only this
// function, and the calling test goes on.
template <class F>
void Await(F&& start) {
  std::promise<void> done;
  start([&done] { done.set_value(); });
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}
}  // namespace

TEST_F(TempDir, EventLogKeepsEveryEventWithItsLaunchAcrossRuns) {
  std::string db = (dir / "events.db").string();
  std::string firstId;
  // The service is destroyed at the end of each pass, so the second pass opens a log that already
  // exists.
  for (int run = 1; run <= 2; ++run) {
    DesktopAnalyticsService service(LogAt(db));
    service.LogEvent("s_" + std::to_string(run) + "_loading_screen", {});
    service.LogEvent("screen_view", {{"screen_name", std::string("menu")}});
    std::promise<std::string> id;
    service.GetAnalyticsInstanceId([&id](bool ok, std::string value) { id.set_value(ok ? value : ""); });
    // The callback may come from another thread; the future makes this thread wait for the value.
    std::string got = id.get_future().get();
    EXPECT_EQ(got.size(), 32u);
    if (run == 1) firstId = got;
    else EXPECT_EQ(got, firstId) << "the instance identifier is kept across runs";
    service.Flush();
    EXPECT_EQ(service.launch(), run);
  }
  auto events = DesktopAnalyticsService::ReadRecent(db, 10);
  ASSERT_TRUE(events.ok()) << events.error();
  ASSERT_EQ(events.value().size(), 4u);
  // Two runs of two events come back oldest first: entries 0 and 1 belong to launch 1, entries 2
  // and 3 to launch 2.
  EXPECT_EQ(events.value()[0].name, "s_1_loading_screen");
  EXPECT_EQ(events.value()[0].launch, 1);
  EXPECT_EQ(events.value()[3].launch, 2);
  EXPECT_EQ(nlohmann::json::parse(events.value()[1].parameters)["screen_name"], "menu");
  EXPECT_EQ(DesktopAnalyticsService::ReadRecent(db, 1).value().size(), 1u);
  // A missing log is an error, not an empty list, so a caller can tell it from a log without
  // events.
  EXPECT_FALSE(DesktopAnalyticsService::ReadRecent((dir / "none.db").string(), 5).ok());
}

TEST_F(TempDir, UploadsInBatchesAndKeepsEventsUntilTheServerTakesThem) {
  HttpTestServer server;
  std::atomic<int> calls{0};
  server.Route("/events", [&calls](const fw::testing::HttpTestRequest&) {
    // The first attempt fails: the events must stay and go out on the retry.
    return ++calls == 1 ? HttpTestResponse::Status(503) : HttpTestResponse::Ok("ok");
  });
  std::string db = (dir / "events.db").string();
  DesktopAnalyticsService::Options o = LogAt(db);
  o.uploadUrl = server.Url("/events");
  o.firstRetrySeconds = 0.05;
  DesktopAnalyticsService service(o);
  for (int i = 0; i < 3; ++i) service.LogEvent("e" + std::to_string(i), {});
  // Two requests are the refused one and its retry, which comes soon because the first delay is
  // set to 0.05 s.
  ASSERT_TRUE(server.WaitForRequests(2, std::chrono::seconds(10)));
  // The server sees a request before the service has marked its rows, so the mark is polled for,
  // up to 100 times 20 ms.
  for (int i = 0; i < 100; ++i) {
    service.Flush();
    auto rows = DesktopAnalyticsService::ReadRecent(db, 10);
    if (rows.ok() && std::all_of(rows.value().begin(), rows.value().end(), [](auto& r) { return r.uploaded; })) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto rows = DesktopAnalyticsService::ReadRecent(db, 10).value();
  ASSERT_EQ(rows.size(), 3u) << "uploaded events stay in the local log";
  for (auto& r : rows) EXPECT_TRUE(r.uploaded);
  auto requests = server.Requests();
  auto body = nlohmann::json::parse(requests.back().body);
  // The retry carries the whole batch in its original order, not just what was logged after the
  // failure.
  EXPECT_EQ(body["events"].size(), 3u);
  EXPECT_EQ(body["events"][0]["name"], "e0");
}

TEST_F(TempDir, RemoteConfigFetchActivatesAndTheValuesHoldInTheNextRun) {
  HttpTestServer server;
  server.Route("/config", HttpTestResponse::Ok(R"({"values": {"AllAds": false, "InterstitialTimer": 90}})", "application/json"));
  std::string saved = (dir / "remote_config.json").string();
  {
    DesktopRemoteConfig rc(ConfigFrom(server.Url("/config"), saved));
    Await([&](auto done) { rc.SetDefaults({{"AllAds", true}, {"Name", std::string("x")}}, done); });
    // Nothing has been fetched yet, so this is the default; it is true where the server says
    // false, which makes the later switch visible.
    EXPECT_TRUE(rc.GetValue("AllAds").AsBool());
    Await([&](auto done) { rc.Fetch(0, done); });
    EXPECT_EQ(rc.lastFetchStatus(), RemoteConfigService::FetchStatus::Success);
    EXPECT_GT(rc.lastFetchTimeMs(), 0);
    EXPECT_TRUE(rc.GetValue("AllAds").AsBool()) << "fetched values wait for activation";
    Await([&](auto done) { rc.Activate([done](bool) { done(); }); });
    EXPECT_FALSE(rc.GetValue("AllAds").AsBool());
    EXPECT_EQ(rc.GetValue("InterstitialTimer").AsLong(), 90);
  }
  // A second run whose fetch fails still reads what the first one activated.
  DesktopRemoteConfig rc(ConfigFrom(server.Url("/missing"), saved));
  Await([&](auto done) { rc.SetDefaults({{"AllAds", true}}, done); });
  Await([&](auto done) { rc.Fetch(0, done); });
  EXPECT_EQ(rc.lastFetchStatus(), RemoteConfigService::FetchStatus::Failure);
  // The default set in this run is true, but the saved value false wins: activated values rank
  // above defaults even when the fetch fails.
  EXPECT_FALSE(rc.GetValue("AllAds").AsBool());
  EXPECT_EQ(rc.GetValue("InterstitialTimer").text, "90");
}

TEST_F(TempDir, RemoteConfigRefusesBadDocumentsAndAddresses) {
  std::ofstream(dir / "garbled.json") << "{\"values\": [1, 2";
  struct Case {
    // In turn: JSON cut off in the middle, a file that does not exist, a scheme that is not
    // supported, and no address at all. Each must still call back, with a failure status.
    std::string url;
  } cases[] = {{"file://" + (dir / "garbled.json").string()}, {"file://" + (dir / "absent.json").string()},
               {"ftp://example.org/x"}, {""}};
  for (auto& c : cases) {
    DesktopRemoteConfig rc(ConfigFrom(c.url, ""));
    Await([&](auto done) { rc.Fetch(0, done); });
    EXPECT_EQ(rc.lastFetchStatus(), RemoteConfigService::FetchStatus::Failure) << c.url;
  }
  // Here the values stand at the top level, without the "values" object the server test uses; both
  // shapes are accepted.
  std::ofstream(dir / "good.json") << R"({"LevelWinAdExclude": "1,2"})";
  DesktopRemoteConfig rc(ConfigFrom("file://" + (dir / "good.json").string(), ""));
  Await([&](auto done) { rc.Fetch(0, done); });
  Await([&](auto done) { rc.Activate([done](bool) { done(); }); });
  EXPECT_EQ(rc.GetValue("LevelWinAdExclude").text, "1,2");
  EXPECT_EQ(rc.GetValue("Unknown").text, "");
}

namespace {
// Changes the log behind the service's back through a connection of its own. On success err stays
// null, and sqlite3_free accepts null.
void SetMeta(const std::string& db, const std::string& sql) {
  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(c, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(c);
}
// Counts damaged logs that were set aside, known by ".corrupt-" in their names; each comparison
// adds 0 or 1.
size_t MovedAside(const fs::path& dir) {
  size_t n = 0;
  for (auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().find(".corrupt-") != std::string::npos;
  return n;
}
}  // namespace

// A damaged log is set aside once; this run's events and every later run's are kept.
TEST_F(TempDir, DamagedEventLogIsMovedAsideAndTheRunKeepsItsEvents) {
  std::string db = (dir / "events.db").string();
  // 8192 equal bytes have no SQLite header, so the file is present and not empty but cannot be
  // read as a database.
  std::ofstream(db, std::ios::binary) << std::string(8192, '\x5a');
  {
    fw::LogCapture log;
    DesktopAnalyticsService service(LogAt(db));
    service.LogEvent("kept", {});
    service.Flush();
    EXPECT_TRUE(log.Contains("is damaged")) << (log.Messages().empty() ? "" : log.Messages().front());
    // The event is logged after the damage was found, so it must land in the fresh log and not be
    // dropped for the run.
    EXPECT_FALSE(log.Contains("events of this run are not kept"));
    EXPECT_EQ(service.launch(), 1);
  }
  EXPECT_EQ(MovedAside(dir), 1u);
  fw::LogCapture log;
  // A second run must find a healthy log: no new damage message, launch 2, and the first run's
  // event still in it.
  DesktopAnalyticsService next(LogAt(db));
  next.LogEvent("next", {});
  next.Flush();
  EXPECT_FALSE(log.Contains("damaged"));
  EXPECT_EQ(next.launch(), 2);
  auto events = DesktopAnalyticsService::ReadRecent(db, 10);
  ASSERT_TRUE(events.ok()) << events.error();
  ASSERT_EQ(events.value().size(), 2u);
  EXPECT_EQ(events.value()[0].name, "kept");
}

// A log that starts anew (a first launch, or one whose damaged file was set aside) counts on
// from the launches the game has kept elsewhere; a log with a counter of its own keeps it.
TEST_F(TempDir, ANewLogCountsOnFromTheLaunchesKeptElsewhere) {
  // With 5 launches kept elsewhere a new log starts at 6, whether the old one is gone or was
  // damaged. In the last row the log has counted one launch itself, so the answer is 2 and the 5
  // is ignored.
  struct Case {
    const char* name;
    bool damagedBefore;
    bool loggedBefore;  // one launch already in this log
    int64_t launchesBefore;
    int64_t launch;
  } cases[] = {
      {"first launch", false, false, 0, 1},
      {"log lost, sixth launch", false, false, 5, 6},
      {"damaged log set aside, sixth launch", true, false, 5, 6},
      {"the log's own counter", false, true, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string db = (dir / "events.db").string();
    if (c.damagedBefore) std::ofstream(db, std::ios::binary) << std::string(8192, '\x5a');
    // The temporary service lives for this statement only: it opens the log, counts launch 1 and
    // closes, without logging an event.
    if (c.loggedBefore) DesktopAnalyticsService(LogAt(db)).Flush();
    auto options = LogAt(db);
    options.launchesBefore = c.launchesBefore;
    DesktopAnalyticsService service(options);
    service.LogEvent("counted", {});
    service.Flush();
    EXPECT_EQ(service.launch(), c.launch);
    auto events = DesktopAnalyticsService::ReadRecent(db, 1);
    ASSERT_TRUE(events.ok()) << events.error();
    ASSERT_EQ(events.value().size(), 1u);
    EXPECT_EQ(events.value()[0].launch, c.launch);
  }
}

// A stored launch counter that is no count must not stop the game: the numbering goes on from
// the highest launch the events carry.
TEST_F(TempDir, BadLaunchCounterIsRecoveredFromTheEvents) {
  // Not a number, empty, negative, trailing letters, too big for 64 bits, and a leading space.
  // 9223372036854775807 is a proper number, but it is the largest one and adding 1 for the next
  // launch would overflow.
  const char* stored[] = {"abc", "", "-5", "12x", "99999999999999999999", "9223372036854775807", " 3"};
  for (const char* value : stored) {
    SCOPED_TRACE(value);
    std::string db = (dir / "events.db").string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Two runs leave events with launches 1 and 2, so the highest is 2 and the repaired numbering
    // must give 3.
    for (int run = 0; run < 2; ++run) {
      DesktopAnalyticsService service(LogAt(db));
      service.LogEvent("start", {});
      service.Flush();
    }
    SetMeta(db, std::string("UPDATE meta SET value = '") + value + "' WHERE key = 'launch'");
    fw::LogCapture log;
    DesktopAnalyticsService service(LogAt(db));
    service.Flush();
    EXPECT_EQ(service.launch(), 3);
    EXPECT_TRUE(log.Contains("the stored launch counter")) << (log.Messages().empty() ? "" : log.Messages().back());
    // Reads 4 only if the service above wrote its 3 back; otherwise the bad value would be found
    // again.
    DesktopAnalyticsService after(LogAt(db));
    after.Flush();
    EXPECT_EQ(after.launch(), 4) << "the repaired counter is stored";
  }
}

// Quitting does not wait for a server that never answers; the events it was sending stay in
// the log, unsent, for the next run.
TEST_F(TempDir, ShutdownStopsAHungUploadAndKeepsItsEvents) {
  HttpTestServer server;
  server.Route("/events", HttpTestResponse::Hang());
  std::string db = (dir / "events.db").string();
  {
    DesktopAnalyticsService::Options o = LogAt(db);
    o.uploadUrl = server.Url("/events");
    DesktopAnalyticsService service(o);
    service.LogEvent("pending_one", {});
    service.LogEvent("pending_two", {});
    // Makes sure the upload is really under way; a shutdown before that would not meet the hanging
    // server.
    ASSERT_TRUE(server.WaitForRequests(1));
    // Runs on another thread so that the wait can be limited to five seconds. The future's
    // destructor still waits for the call to end, so a true hang would be reported first and then
    // hold the test.
    auto stopped = std::async(std::launch::async, [&service] { service.Shutdown(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "shutdown waits for the hung upload";
  }
  auto rows = DesktopAnalyticsService::ReadRecent(db, 10);
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows.value().size(), 2u);
  // The server never answered, so marking these rows as sent would lose them.
  for (auto& r : rows.value()) EXPECT_FALSE(r.uploaded) << r.name;
}

TEST_F(TempDir, RemoteFetchFromAHangingServerTimesOutAndFails) {
  HttpTestServer server;
  server.Route("/config", HttpTestResponse::Hang());
  DesktopRemoteConfig::Options o = ConfigFrom(server.Url("/config"), "");
  // Far below the ten seconds that Await allows, so the service's own time-out ends the fetch.
  o.timeoutSeconds = 0.3;
  DesktopRemoteConfig rc(o);
  fw::LogCapture log;
  Await([&](auto done) { rc.Fetch(0, done); });
  EXPECT_EQ(rc.lastFetchStatus(), RemoteConfigService::FetchStatus::Failure);
  EXPECT_TRUE(log.Contains("remote config fetch from " + server.Url("/config") + " failed"));

  // Quitting during a fetch does not wait out its time-out.
  o.timeoutSeconds = 30;
  auto quitting = std::make_unique<DesktopRemoteConfig>(o);
  quitting->Fetch(0, nullptr);
  // The count includes the timed-out fetch above, so the second request is the one now hanging.
  ASSERT_TRUE(server.WaitForRequests(2));
  auto gone = std::async(std::launch::async, [&quitting] { quitting.reset(); });
  ASSERT_EQ(gone.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the service waits for the hung fetch";
}

// The size limit holds while reading, so an endless file stops at it.
TEST_F(TempDir, RemoteDocumentLimitHoldsWhileReading) {
  std::ofstream(dir / "big.json") << "{\"values\": {\"k\": \"" << std::string(3000, 'x') << "\"}}";
  // /dev/zero never ends, so a check made after reading everything would not return. The
  // 3000-character value makes the other file an ordinary one that is simply over 2048 bytes.
  for (std::string path : {std::string("/dev/zero"), (dir / "big.json").string()}) {
    SCOPED_TRACE(path);
    DesktopRemoteConfig::Options o = ConfigFrom("file://" + path, "");
    o.maxDocumentBytes = 2048;
    DesktopRemoteConfig rc(o);
    fw::LogCapture log;
    Await([&](auto done) { rc.Fetch(0, done); });
    EXPECT_EQ(rc.lastFetchStatus(), RemoteConfigService::FetchStatus::Failure);
    EXPECT_TRUE(log.Contains("is larger than 2048 bytes"));
  }
}

// A disk that cannot take the new values leaves the last saved ones whole.
TEST_F(TempDir, ActivatedValuesSurviveAFailedSave) {
  std::string saved = (dir / "remote_config.json").string();
  std::ofstream(dir / "small.json") << R"({"AllAds": false})";
  std::ofstream(dir / "large.json") << "{\"AllAds\": true, \"Filler\": \"" << std::string(20000, 'x') << "\"}";
  // One whole run: fetch, activate, then Flush, so that the save has been tried before the service
  // goes away.
  auto activate = [&](const std::string& doc) {
    DesktopRemoteConfig rc(ConfigFrom("file://" + (dir / doc).string(), saved));
    Await([&](auto done) { rc.Fetch(0, done); });
    Await([&](auto done) { rc.Activate([done](bool) { done(); }); });
    rc.Flush();
  };
  activate("small.json");
  {
    // The large document has 20000 characters of filler, so its save cannot fit. The limit ends
    // with the block and does not affect the reads below.
    fw::testing::FileSizeLimit limit(4096);  // writes past 4 KB fail as on a full disk
    fw::LogCapture log;
    activate("large.json");
    EXPECT_TRUE(log.Contains("the values stay as they were saved before"));
  }
  // Has no address and fetches nothing, so what it returns can only come from the saved file.
  DesktopRemoteConfig rc(ConfigFrom("", saved));
  EXPECT_FALSE(rc.GetValue("AllAds").AsBool()) << "the earlier values are still there";
  // The failed save must not leave its half-written temporary file behind.
  for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

// Text that is a number is cut toward zero (12.9 gives 12, -12.9 gives -12), and one beyond 64
// bits stops at the nearest end of the range. What has no numeric value, "nan" or "abc", gives 0.
TEST(RemoteValue, NumbersBeyondTheRangeSaturate) {
  struct Case {
    const char* text;
    int64_t expected;
  } cases[] = {
      {"1e30", INT64_MAX},  {"-1e30", INT64_MIN}, {"99999999999999999999", INT64_MAX}, {"9223372036854775807", INT64_MAX},
      {"inf", INT64_MAX},   {"nan", 0},           {"12.9", 12},                        {"-12.9", -12},
      {"abc", 0},
  };
  for (const Case& c : cases) {
    RemoteValue v{c.text, RemoteValue::Source::Remote};
    EXPECT_EQ(v.AsLong(), c.expected) << c.text;
  }
  // Capturing starts after the table, so the message found comes from this one call.
  fw::LogCapture log;
  (void)RemoteValue{"1e30", RemoteValue::Source::Remote}.AsLong();
  EXPECT_TRUE(log.Contains("\"1e30\" is beyond the 64-bit integer range"));
}

// "{assets}" in an address is replaced once per place, even when the folder's own name holds it.
TEST_F(TempDir, AssetsTokenInSettingsIsExpandedOnce) {
  std::ofstream(dir / "settings.json") << R"({"remoteConfigUrl": "file://{assets}/config/a.json", "probeUrl": "{assets}{assets}"})";
  // The folder name contains the token itself. Searching the inserted text again would find it
  // each time and never finish, so the search has to go on behind each replacement.
  GameSettings s = GameSettings::Load((dir / "settings.json").string(), "/games/{assets}");
  EXPECT_EQ(s.remoteConfigUrl, "file:///games/{assets}/config/a.json");
  // Two tokens side by side give the folder twice, and the tokens inside the folder names stay as
  // they are.
  EXPECT_EQ(s.probeUrl, "/games/{assets}/games/{assets}");
}
