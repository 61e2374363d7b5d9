#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include <nlohmann/json.hpp>

#include "game/platform/desktop_analytics_service.h"
#include "game/platform/desktop_remote_config.h"
#include "support/http_test_server.h"

namespace fs = std::filesystem;
using fw::testing::HttpTestResponse;
using fw::testing::HttpTestServer;

namespace {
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
  for (int run = 1; run <= 2; ++run) {
    DesktopAnalyticsService service(LogAt(db));
    service.LogEvent("s_" + std::to_string(run) + "_loading_screen", {});
    service.LogEvent("screen_view", {{"screen_name", std::string("menu")}});
    std::promise<std::string> id;
    service.GetAnalyticsInstanceId([&id](bool ok, std::string value) { id.set_value(ok ? value : ""); });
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
  EXPECT_EQ(events.value()[0].name, "s_1_loading_screen");
  EXPECT_EQ(events.value()[0].launch, 1);
  EXPECT_EQ(events.value()[3].launch, 2);
  EXPECT_EQ(nlohmann::json::parse(events.value()[1].parameters)["screen_name"], "menu");
  EXPECT_EQ(DesktopAnalyticsService::ReadRecent(db, 1).value().size(), 1u);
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
  ASSERT_TRUE(server.WaitForRequests(2, std::chrono::seconds(10)));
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
  EXPECT_FALSE(rc.GetValue("AllAds").AsBool());
  EXPECT_EQ(rc.GetValue("InterstitialTimer").text, "90");
}

TEST_F(TempDir, RemoteConfigRefusesBadDocumentsAndAddresses) {
  std::ofstream(dir / "garbled.json") << "{\"values\": [1, 2";
  struct Case {
    std::string url;
  } cases[] = {{"file://" + (dir / "garbled.json").string()}, {"file://" + (dir / "absent.json").string()},
               {"ftp://example.org/x"}, {""}};
  for (auto& c : cases) {
    DesktopRemoteConfig rc(ConfigFrom(c.url, ""));
    Await([&](auto done) { rc.Fetch(0, done); });
    EXPECT_EQ(rc.lastFetchStatus(), RemoteConfigService::FetchStatus::Failure) << c.url;
  }
  std::ofstream(dir / "good.json") << R"({"LevelWinAdExclude": "1,2"})";
  DesktopRemoteConfig rc(ConfigFrom("file://" + (dir / "good.json").string(), ""));
  Await([&](auto done) { rc.Fetch(0, done); });
  Await([&](auto done) { rc.Activate([done](bool) { done(); }); });
  EXPECT_EQ(rc.GetValue("LevelWinAdExclude").text, "1,2");
  EXPECT_EQ(rc.GetValue("Unknown").text, "");
}
