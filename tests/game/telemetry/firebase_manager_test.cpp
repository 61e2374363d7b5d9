/*
 * Drives the Firebase facade against scripted analytics and remote-config services, from start-up
 * to shutdown. The fixture puts the services into the shared Platform() before a test spawns the
 * facade, so start-up already talks to them. Events logged before the service is ready wait in a
 * queue, and later ones go out with a twin that tells whether the device was online. Tests script
 * the services first, then spawn, then call Settle() to let the answers arrive. They judge the
 * result by the events sent, the defaults installed and the log lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "engine/device/device_setup.h"
#include "engine/net/web_request_system.h"
#include "game/ads/connection_detector.h"
#include "game/platform/platform_services.h"
#include "game/telemetry/firebase_manager.h"
#include "support/http_test_server.h"
#include "support/scripted_services.h"
#include "support/temp_cleanup.h"
#include "support/test_context.h"

namespace {

// Each test gets new scripted services, so recorded events, parameters and fetch counts start from
// nothing.
struct FirebaseTest : ::testing::Test {
  void SetUp() override {
    analytics = std::make_shared<fw::testing::ScriptedAnalytics>();
    remote = std::make_shared<fw::testing::ScriptedRemoteConfig>();
    Platform().analytics = analytics;
    Platform().remoteConfig = remote;
  }
  void TearDown() override {
    // Joins the service's own thread before the services are dropped, so no answer of this test is
    // still on its way when the next one begins.
    analytics->Join();
    Platform() = {};
  }
  std::unique_ptr<fw::testing::TestContext> Make(bool development = false) {
    auto s = fw::testing::TestContext::Defaults();
    s.developmentBuild = development;
    return std::make_unique<fw::testing::TestContext>(s);
  }
  // Defaults given here replace the shipped file; they are in place before the facade wakes.
  FirebaseManager* Spawn(fw::testing::TestContext& ctx, std::vector<DefaultValue> defaults = {}) {
    fw::GameObject* go = ctx.world().CreateObject("Firebase");
    // The component is added while its object is inactive, so the facade wakes only at the
    // SetActive(true) below, after its defaults have been set.
    go->SetActive(false);
    auto* m = go->AddComponent<FirebaseManager>();
    if (!defaults.empty()) {
      m->_defaultValues = std::move(defaults);
      // Clearing the asset name keeps the shipped file from being loaded besides the given
      // defaults. With an empty list both fields stay as they are and the file is used.
      m->defaultsAsset.clear();
    }
    go->SetActive(true);
    return m;
  }
  // The service answers on its own thread; the facade takes the answer on a later frame.
  void Settle(fw::testing::TestContext& ctx) {
    // One round may not be enough: a frame that takes an answer can start more work on the
    // service, which needs another join and another frame.
    for (int round = 0; round < 6; ++round) {
      analytics->Join();
      ctx.Frames(2);
    }
  }
  std::shared_ptr<fw::testing::ScriptedAnalytics> analytics;
  std::shared_ptr<fw::testing::ScriptedRemoteConfig> remote;
};

}  // namespace

// Queued events leave in the order they were logged and without a twin; only an event logged once
// the facade is ready gets one.
TEST_F(FirebaseTest, EventsBeforeReadyAreSentOncePlainlyAndLaterOnesGetTheirTwin) {
  auto ctx = Make();
  auto* fb = Spawn(*ctx);
  fb->LogEvent("early_one");
  fb->LogEvent("early_two");
  EXPECT_FALSE(fb->Initialized());
  EXPECT_TRUE(analytics->events().empty());
  Settle(*ctx);
  EXPECT_TRUE(fb->Initialized());
  EXPECT_TRUE(ctx->log().Contains("Firebase Initialized"));
  EXPECT_TRUE(ctx->log().Contains("Firebase App Instance ID: scripted-instance-id"));
  EXPECT_EQ(fb->Firebase_Instance_ID, "scripted-instance-id");
  // The second argument names the caller in the log line, as object name and type: "Firebase
  // (FirebaseManager)".
  fb->LogEvent("late", fb);
  // No connectivity monitor in this scene: the twin is "_off".
  EXPECT_EQ(analytics->events(), (std::vector<std::string>{"early_one", "early_two", "late", "late_off"}));
  EXPECT_TRUE(ctx->log().Contains("Logging Firebase event late by Firebase (FirebaseManager)"));
  EXPECT_TRUE(ctx->log().Contains("Logging Firebase event late_off  by Firebase (FirebaseManager)"));
}

// A run may end before any frame takes the service's answer to its start-up check: the quit
// takes it, so the launch's first events are not left in the queue.
TEST_F(FirebaseTest, EventsQueuedWhenTheRunEndsReachTheServiceAtTheQuit) {
  auto ctx = Make();
  auto* fb = Spawn(*ctx);
  fb->LogEvent("s_1_loading_screen");
  fb->LogEvent("Online_Session");
  // No frame has run since the facade woke, so this call alone has to take the answer and empty
  // the queue.
  FirebaseManager::SettleBeforeQuit();
  EXPECT_TRUE(fb->Initialized());
  EXPECT_TRUE(fb->offlineEvents().empty());
  EXPECT_EQ(analytics->events(), (std::vector<std::string>{"s_1_loading_screen", "Online_Session"}));
}

TEST_F(FirebaseTest, DevelopmentBuildSendsAndQueuesNothingButStillLogsTheLines) {
  auto ctx = Make(true);
  auto* fb = Spawn(*ctx);
  fb->LogEvent("early", fb);
  Settle(*ctx);
  fb->LogEvent("late", fb);
  fb->SetScreen("menu", fb);
  EXPECT_TRUE(analytics->events().empty());
  EXPECT_TRUE(fb->offlineEvents().empty());
  // Four lines come from the two LogEvent calls; the screen line begins with "Setting" and is not
  // part of the count.
  EXPECT_EQ(ctx->log().Count("Logging Firebase event"), 4u);
  EXPECT_TRUE(ctx->log().Contains("Setting Firebase screen menu by"));
}

TEST_F(FirebaseTest, DependencyFailureWarnsOnceAndKeepsQueueing) {
  // Set before Spawn(), because the facade asks for the status as it starts.
  analytics->status = DependencyStatus::UnavailableMissing;
  auto ctx = Make();
  auto* fb = Spawn(*ctx);
  Settle(*ctx);
  EXPECT_TRUE(ctx->log().Contains("Could not resolve all Firebase dependencies: UnavailableMissing"));
  fb->LogEvent("x");
  fb->SetScreen("menu", nullptr);
  EXPECT_TRUE(ctx->log().Contains("Could not set Screen name, Firebase not yet initialized.menu"));
  // The event is kept for later, while the screen name is dropped with a warning and never joins
  // the queue.
  EXPECT_EQ(fb->offlineEvents(), (std::vector<std::string>{"x"}));
  // Starts at 7 to show that a failed read overwrites the output with 0 and does not leave the
  // caller's value alone.
  int64_t v = 7;
  EXPECT_FALSE(fb->TryGetLong("InterstitialTimer", v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(ctx->log().Contains("Could not fetch Value for InterstitialTimer, Remote Config not yet initialized."));
}

TEST_F(FirebaseTest, ScreenViewCarriesTheScreenName) {
  auto ctx = Make();
  auto* fb = Spawn(*ctx);
  Settle(*ctx);
  fb->SetScreen("shop", nullptr);
  // Being the last event also shows that a screen view has no twin sent after it.
  ASSERT_EQ(analytics->events().back(), "screen_view");
  auto params = analytics->parameters().back();
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].name, "screen_name");
  // std::get throws if the parameter holds another type, so this line checks that it is text as
  // well as its value.
  EXPECT_EQ(std::get<std::string>(params[0].value), "shop");
}

TEST_F(FirebaseTest, DefaultsAreConvertedAndFetchedValuesWinAfterActivation) {
  remote->remoteValues = {{"LevelWinAd", "false"}, {"Pieces", "1;;x;4"}};
  auto ctx = Make();
  // Each entry is a different conversion: an empty text, a bool in capitals, a blank number, a
  // malformed number and a good one.
  auto* fb = Spawn(*ctx, {{"Name", "", DefaultValue::ValueType::String},
                          {"LevelWinAd", "TRUE", DefaultValue::ValueType::Bool},
                          {"InterstitialTimer", "  ", DefaultValue::ValueType::Long},
                          {"Ratio", "abc", DefaultValue::ValueType::Double},
                          {"Timer", "45", DefaultValue::ValueType::Long}});
  Settle(*ctx);
  EXPECT_EQ(remote->defaults().count("AllAds"), 0u) << "the given defaults replace the shipped file";
  EXPECT_TRUE(ctx->log().Contains("Remote Config Default Value for InterstitialTimer is Empty"));
  EXPECT_TRUE(ctx->log().Contains("Remote Config Default Value for Ratio is not a valid Double"));
  EXPECT_EQ(remote->defaults().count("Name"), 1u) << "an empty String default is installed";
  // Blank text is no number, so this entry is skipped with a warning, whereas the empty String
  // above is a valid value.
  EXPECT_EQ(remote->defaults().count("InterstitialTimer"), 0u);
  EXPECT_TRUE(fb->dataLoaded());
  EXPECT_TRUE(ctx->log().Contains("Remote data loaded and ready (last fetch time 1700000000000)."));
  EXPECT_FALSE(fb->GetBool("LevelWinAd")) << "the fetched value replaces the default";
  // The fetched values have no "Timer", so its default still answers after activation.
  EXPECT_EQ(fb->GetLong("Timer"), 45);
  // The text is split at each semicolon and empty pieces are kept: "1;;x;4" gives four pieces, the
  // second of them empty.
  EXPECT_EQ(fb->GetStrings("Pieces"), (std::vector<std::string>{"1", "", "x", "4"}));
  // A value without a semicolon is a list of one, and a default installed as Long can be read as
  // text.
  EXPECT_EQ(fb->GetStrings("Timer"), (std::vector<std::string>{"45"}));
  // Pieces that are not numbers become 0 and are not left out, so the positions match those of
  // GetStrings: the empty piece and "x" are both 0.
  EXPECT_EQ(fb->GetLongs("Pieces"), (std::vector<int64_t>{1, 0, 0, 4}));
  // Pieces are counted from 0, so "x" is piece 2.
  EXPECT_TRUE(ctx->log().Contains("piece 2 (\"x\") is not a 64-bit integer"));
}

TEST_F(FirebaseTest, FailedFetchKeepsDefaults) {
  remote->fetchSucceeds = false;
  // The service holds a value that differs from the default, so a true result below proves that
  // nothing from the failed fetch got through.
  remote->remoteValues = {{"AllAds", "false"}};
  auto ctx = Make();
  auto* fb = Spawn(*ctx);
  Settle(*ctx);
  EXPECT_FALSE(fb->dataLoaded());
  EXPECT_TRUE(fb->GetBool("AllAds")) << "the shipped default switches ads on";
  EXPECT_EQ(remote->fetches, 1) << "no second fetch";
}

TEST_F(FirebaseTest, SecondFacadeDestroysItselfAndHandlerNeedsAConnection) {
  auto ctx = Make();
  auto* first = Spawn(*ctx);
  Spawn(*ctx);
  // The surplus facade is gone only after a frame, so the count of live facades is taken after it.
  ctx->Frame();
  EXPECT_EQ(FirebaseManager::Main.Get(), first);
  EXPECT_EQ(ctx->world().FindObjectsOfType<FirebaseManager>().size(), 1u);
  Settle(*ctx);

  auto* handler = ctx->world().CreateObject("Button")->AddComponent<FirebaseHandler>();
  handler->LogEvent("tap");
  EXPECT_TRUE(ctx->log().Contains("Logging Firebase Event through FirebaseHandler on Button requires a Connection to be Established first"));
  // A connection is good for one event: the first "tap" came before any and was refused, the
  // second uses it up, and "tap_again" finds none left.
  handler->Connect(handler->gameObject());
  handler->LogEvent("tap");
  handler->LogEvent("tap_again");  // the connection was used up
  auto events = analytics->events();
  // Counts exact names, so a twin such as "tap_off" does not add to it.
  EXPECT_EQ(std::count(events.begin(), events.end(), "tap"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "tap_again"), 0);
}

TEST_F(FirebaseTest, LateHandlerAfterTheFacadeIsGoneDoesNothing) {
  auto ctx = Make();
  auto* fb = Spawn(*ctx);
  // The facade goes before Settle() delivers the start-up answer, which then finds nobody to
  // initialise.
  ctx->world().Destroy(fb->gameObject());
  ctx->Frame();
  Settle(*ctx);
  EXPECT_FALSE(FirebaseManager::Main.IsValid());
  EXPECT_FALSE(ctx->log().Contains("Firebase Initialized"));
}

// The twin of every event says what the connectivity monitor knows at that moment.
TEST_F(FirebaseTest, TwinEventFollowsTheConnectivityMonitor) {
  // Declared before the context, so the server is destroyed after it and is still there for any
  // probe during shutdown.
  fw::testing::HttpTestServer server;
  server.Route("/probe", fw::testing::HttpTestResponse::Status(204));
  auto ctx = Make();
  fw::AddWebRequests(ctx->engine());
  fw::SystemInfo* info = fw::AddDeviceSystems(ctx->engine(), std::nullopt).info;
  info->SetReachabilityOverride(fw::NetworkReachability::ReachableViaLocalAreaNetwork);
  fw::GameObject* go = ctx->world().CreateObject("Connectivity");
  // Kept inactive until the probe address points at the local server, so the detector does not
  // start with its default address.
  go->SetActive(false);
  auto* detector = go->AddComponent<ConnectionDetector>();
  detector->probeUrl = server.Url("/probe");
  go->SetActive(true);
  auto* fb = Spawn(*ctx);
  Settle(*ctx);
  // The probe is a real request on other threads, so frames alone would race past it; the 1 ms
  // sleep gives it about 3 s or more of real time.
  for (int i = 0; i < 3000 && !detector->Available(); ++i) {
    ctx->Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(detector->Available());
  fb->LogEvent("while_online", fb);
  // Losing reachability is enough to go offline within two frames, although the server would still
  // answer the probe.
  info->SetReachabilityOverride(fw::NetworkReachability::NotReachable);
  ctx->Frames(2);
  ASSERT_FALSE(detector->Available());
  fb->LogEvent("while_offline", fb);
  auto events = analytics->events();
  ASSERT_GE(events.size(), 4u);
  // Looks only at the last four events, so whatever was sent while the monitor was starting does
  // not matter; the size check above keeps `end() - 4` in range.
  EXPECT_EQ(std::vector<std::string>(events.end() - 4, events.end()),
            (std::vector<std::string>{"while_online", "while_online_on", "while_offline", "while_offline_off"}));
  EXPECT_TRUE(ctx->log().Contains("Logging Firebase event while_online_on  by Firebase (FirebaseManager)"));
  // The static handle outlives this test, and other tests expect no monitor, which is what gives
  // their events the "_off" twin.
  ConnectionDetector::Main.Reset();
}

// One bad entry in the shipped defaults costs only that entry, with its key in the warning.
TEST_F(FirebaseTest, DefaultsFileWithOneBadEntryKeepsTheOthers) {
  auto dir = fw::testing::TestScratchDir();
  std::filesystem::create_directories(dir / "config");
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the facade reads it.
  std::ofstream(dir / "config" / "remote_defaults.json") << R"({"defaults": [
    {"Key": "AllAds", "Value": "True", "Type": "Bool"},
    {"Key": "Broken", "Value": "1", "Type": "Integer"},
    "not an entry",
    {"Key": "InterstitialTimer", "Value": "45", "Type": "Long"}
  ]})";
  // With the fetch failing, the values read below can only come from the defaults file.
  remote->fetchSucceeds = false;
  auto settings = fw::testing::TestContext::Defaults();
  settings.assetsDir = dir.string();
  auto ctx = std::make_unique<fw::testing::TestContext>(settings);
  auto* fb = Spawn(*ctx);
  Settle(*ctx);
  // The index is the place in the array counted from 0, bad entries included: "Broken" is 1 and
  // the bare text after it is 2.
  EXPECT_TRUE(ctx->log().Contains("config/remote_defaults: defaults[1]: \"Type\" is String, Bool, Long or Double, not \"Integer\" (key Broken); skipped"));
  EXPECT_TRUE(ctx->log().Contains("config/remote_defaults: defaults[2]: a default needs a \"Key\" text; skipped"));
  EXPECT_EQ(remote->defaults().count("Broken"), 0u);
  EXPECT_TRUE(fb->GetBool("AllAds")) << "the good entries are installed";
  // This entry stands after both bad ones, so reading it shows that loading went on past them.
  EXPECT_EQ(fb->GetLong("InterstitialTimer"), 45);
}
