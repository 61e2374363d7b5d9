/*
 * Tests the simulated ad network through the primary SDK, from parsing its profiles to delivering
 * loads, shows and consent answers. Time moves only when a test ticks the SDK, so latencies and
 * watch times pass in simulated seconds. Answers normally run on the network's worker and are
 * passed to the ticking thread if the game asks for that; with answerInTick they run inside Tick
 * itself. Most tests therefore load, step past the latency, and only then look at the result.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "game/platform/ad_network_profile.h"
#include "game/platform/desktop_primary_ad_sdk.h"
#include "game/platform/desktop_secondary_ad_sdk.h"
#include "support/temp_cleanup.h"
#include "support/test_context.h"

namespace {

// Takes chance out of loading and showing: each request fills after exactly 0.5 s, an ad takes 2 s
// to watch, and neither loads nor shows fail at random. Tests change single fields of the copy
// they get.
AdNetworkProfile AlwaysFill() {
  AdNetworkProfile p = AdNetworkProfile::Healthy();
  for (auto& f : p.formats) {
    f.fillRate = 1;
    f.latencyMin = f.latencyMax = 0.5;
    f.watchSeconds = 2;
  }
  p.errorRate = 0;
  p.showFailureRate = 0;
  return p;
}

// Keeps the time between steps, so a 0.3 s step followed by a 0.5 s step ends at about 0.8 s. Use
// one clock per SDK.
struct NetworkClock {
  double now = 0;
  // Steps the network's clock and lets its worker answer.
  template <class S>
  void Step(S& sdk, double seconds, double dt = 0.05) {
    // Flush waits for the worker after each tick, which makes the outcome independent of thread
    // timing. An answer bound for the main thread may be queued during that wait and is only
    // raised by a following tick.
    for (double t = 0; t < seconds; t += dt) {
      now += dt;
      sdk.Tick(now);
      sdk.network()->Flush();
    }
    // Raises what the last Flush of the loop left queued for this thread; the time does not move.
    sdk.Tick(now);
  }
};

// Switches consent off so that load and show tests need no form. The result is a shared pointer
// because answers still due hold the SDK.
std::shared_ptr<DesktopPrimaryAdSdk> Primary(AdNetworkProfile profile, AdViewerScript viewer = AdViewerScript::Watch) {
  DesktopPrimaryAdSdk::Options o;
  o.network.profile = std::move(profile);
  o.network.viewer = viewer;
  o.consentRequired = false;
  return std::make_shared<DesktopPrimaryAdSdk>(o);
}

}  // namespace

TEST(AdNetworkProfileTest, EveryShippedProfileReads) {
  for (const char* name : {"healthy", "low_fill", "offline", "slow", "unruly"}) {
    fw::testing::TestContext ctx;
    AdNetworkProfile p = AdNetworkProfile::LoadOrDefault(FW_ASSETS_DIR, name);
    EXPECT_EQ(p.name, name);
    // The fallback profile is itself named healthy, so for that entry the name check alone would
    // pass even if its file could not be read. The log check tells the two apart.
    EXPECT_FALSE(ctx.log().Contains("using the healthy built-in profile")) << name;
  }
}

TEST(AdNetworkProfileTest, AMalformedProfileIsNamedAndRefused) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Some entries are valid JSON with unusable values: 1e3 is a floating-point number and not an
  // integer, and 99999999999 does not fit in 32 bits. 1e400 is beyond a double, so it already
  // fails in the JSON parser.
  const Case cases[] = {
      {"{", "bad.json: malformed JSON"},
      {"[]", "expected an object"},
      {R"({"formats": {"video": {}}})", "formats/video: unknown format"},
      {R"({"formats": {"banner": {"fillRate": 1.5}}})", "formats/banner/fillRate must be a number from 0 to 1"},
      {R"({"formats": {"rewarded": {"latency": [3, 1]}}})", "formats/rewarded/latency must be [low, high]"},
      {R"({"errorRate": 0.5, "errors": []})", "errorRate is set but errors is empty"},
      {R"({"errors": [{"name": "X"}]})", "errors/0 needs an integer code and a name"},
      {R"({"outages": [{"start": -1}]})", "outages/0/start must be a number"},
      // A wrong type or an out-of-range number anywhere is an error naming its place, never a throw.
      {R"({"errors": [{"code": 1, "name": "X", "message": 7}]})", "errors/0/message must be a text"},
      {R"({"errors": [{"code": 1e3, "name": "X"}]})", "errors/0 needs an integer code and a name"},
      {R"({"errors": [{"code": 99999999999, "name": "X"}]})", "errors/0/code must be"},
      {R"({"name": "x", "formats": {"banner": {"ecpm": [1, "2"]}}})", "formats/banner/ecpm must be [low, high]"},
      {R"({"rejectedUnits": [1]})", "rejectedUnits must be an array of texts"},
      {"[1e400]", "bad.json: malformed JSON"},
  };
  for (const Case& c : cases) {
    auto r = AdNetworkProfile::Parse(c.text, "bad.json");
    ASSERT_FALSE(r) << c.text;
    EXPECT_NE(r.error().find(c.expected), std::string::npos) << r.error();
    // rfind with position 0 matches only at the start, so this requires the error to begin with
    // the file name.
    EXPECT_EQ(r.error().rfind("bad.json", 0), 0u);
  }
  fw::testing::TestContext ctx;
  AdNetworkProfile fallback = AdNetworkProfile::LoadOrDefault(FW_ASSETS_DIR, "no_such_profile");
  EXPECT_EQ(fallback.name, "healthy");
  EXPECT_TRUE(ctx.log().Contains("no_such_profile.json cannot be read; using the healthy built-in profile"));
}

TEST(SimulatedAdNetworkTest, AnswersComeFromTheWorkerAndReachTheGameThroughTheExecutor) {
  auto sdk = Primary(AlwaysFill());
  sdk->SetRaiseAdEventsOnMainThread(true);
  NetworkClock clock;
  std::thread::id answeredOn;
  std::shared_ptr<PrimaryFullScreenAd> loaded;
  sdk->LoadFullScreen(AdFormat::Interstitial, "ca-app-pub-1/1", {}, [&](std::shared_ptr<PrimaryFullScreenAd> ad, std::optional<AdError>) {
    answeredOn = std::this_thread::get_id();
    loaded = ad;
  });
  clock.Step(*sdk, 0.3);
  EXPECT_FALSE(loaded);  // still travelling: the latency is half a second
  clock.Step(*sdk, 0.5);
  ASSERT_TRUE(loaded);
  // The executor runs the callback inside Tick, so it sees the thread that called Step.
  EXPECT_EQ(answeredOn, std::this_thread::get_id());
  EXPECT_TRUE(loaded->CanShowAd());
  // Raised on the worker when the game does not ask for the main thread.
  sdk->SetRaiseAdEventsOnMainThread(false);
  std::thread::id rawThread;
  sdk->LoadFullScreen(AdFormat::Interstitial, "ca-app-pub-1/1", {}, [&](std::shared_ptr<PrimaryFullScreenAd>, std::optional<AdError>) {
    rawThread = std::this_thread::get_id();
  });
  clock.Step(*sdk, 1.0);
  EXPECT_NE(rawThread, std::this_thread::get_id());
  // A callback that never ran would leave the default id, which also differs from this thread's id
  // and would satisfy the check above.
  EXPECT_NE(rawThread, std::thread::id());
}

TEST(SimulatedAdNetworkTest, BadUnitIdsOfflineProfilesAndNoFillEachFailWithTheirCode) {
  struct Case {
    const char* name;
    AdNetworkProfile profile;
    std::string unit;
    const char* code;
  };
  AdNetworkProfile offline = AlwaysFill();
  // With a rate of 1 and a single entry in the list, each load fails with this very error.
  offline.errorRate = 1;
  offline.errors = {{2, "NETWORK_ERROR", "down"}};
  AdNetworkProfile empty = AlwaysFill();
  for (auto& f : empty.formats) f.fillRate = 0;
  AdNetworkProfile outage = AlwaysFill();
  // The window from 0 to 100 s covers the whole one-second run. The error rate is still 0 here, so
  // the failure comes from the outage and not from a random error.
  outage.outages = {{0, 100}};
  const Case cases[] = {
      {"rejected id", AlwaysFill(), "not-an-ad-unit", "INVALID_REQUEST"},
      {"offline", offline, "ca-app-pub-1/1", "NETWORK_ERROR"},
      {"no fill", empty, "ca-app-pub-1/1", "NO_FILL"},
      {"outage", outage, "ca-app-pub-1/1", "NETWORK_ERROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sdk = Primary(c.profile);
    sdk->SetRaiseAdEventsOnMainThread(true);
    NetworkClock clock;
    std::optional<AdError> error;
    sdk->LoadFullScreen(AdFormat::Rewarded, c.unit, {}, [&](std::shared_ptr<PrimaryFullScreenAd>, std::optional<AdError> e) { error = e; });
    clock.Step(*sdk, 1.0);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->name, c.code);
  }
}

TEST(SimulatedAdNetworkTest, TheScriptedViewerEarnsTheRewardOnlyByWatchingToTheEnd) {
  struct Case {
    AdViewerScript viewer;
    bool rewarded, closed;
  };
  // Watch gets the reward and closes, CloseEarly closes without it, and Never gets the reward at
  // the end but leaves the ad on screen. Reward and closing are thus checked separately.
  const Case cases[] = {{AdViewerScript::Watch, true, true}, {AdViewerScript::CloseEarly, false, true}, {AdViewerScript::Never, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.viewer));
    auto sdk = Primary(AlwaysFill(), c.viewer);
    sdk->SetRaiseAdEventsOnMainThread(true);
    NetworkClock clock;
    std::shared_ptr<PrimaryFullScreenAd> ad;
    sdk->LoadFullScreen(AdFormat::Rewarded, "ca-app-pub-1/2", {}, [&](std::shared_ptr<PrimaryFullScreenAd> a, std::optional<AdError>) { ad = a; });
    clock.Step(*sdk, 1.0);
    ASSERT_TRUE(ad);
    int rewards = 0, closes = 0, opens = 0, paid = 0;
    PrimaryFullScreenEvents e;
    e.opened = [&] { ++opens; };
    e.closed = [&] { ++closes; };
    e.paid = [&](AdValue) { ++paid; };
    ad->SetEvents(e);
    ad->Show([&](AdReward) { ++rewards; });
    // Show takes the screen at once, before any tick.
    ASSERT_TRUE(sdk->network()->current().has_value());
    // Four seconds go well past the 2 s watch time, so an ad still open afterwards is one its
    // viewer will not close.
    clock.Step(*sdk, 4.0);
    EXPECT_EQ(opens, 1);
    // The impression is paid for once it is shown, even if the viewer leaves early.
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(rewards, c.rewarded ? 1 : 0);
    EXPECT_EQ(closes, c.closed ? 1 : 0);
    EXPECT_EQ(sdk->network()->current().has_value(), !c.closed);
    // A loaded ad can be shown once; another showing needs a new load.
    EXPECT_FALSE(ad->CanShowAd());
  }
}

TEST(SimulatedAdNetworkTest, TheConsentChoiceIsKeptAcrossLaunchesAndCanBeChanged) {
  std::string path = (fw::testing::TestScratchDir() / "ad_consent_test.json").string();
  // A choice left by an earlier run would make the first SDK start as Obtained.
  std::remove(path.c_str());
  DesktopPrimaryAdSdk::Options o;
  o.network.profile = AlwaysFill();
  // No script answers for this viewer, so the form stays up until the test calls
  // AnswerConsentForm.
  o.network.viewer = AdViewerScript::Player;
  o.consentRequired = true;
  o.consentPath = path;
  {
    auto sdk = std::make_shared<DesktopPrimaryAdSdk>(o);
    EXPECT_EQ(sdk->consentStatus(), ConsentStatus::Required);
    NetworkClock clock;
    bool dismissed = false;
    sdk->LoadConsentForm([](std::optional<AdError>) {});
    clock.Step(*sdk, 0.5);
    sdk->ShowConsentForm([&](std::optional<AdError> e) { dismissed = !e; });
    EXPECT_TRUE(sdk->consentFormVisible());
    sdk->AnswerConsentForm(false);
    clock.Step(*sdk, 0.2);
    EXPECT_TRUE(dismissed);
    EXPECT_FALSE(sdk->consentFormVisible());
  }
  // The first SDK is gone by now, so the choice can only come from the file at consentPath.
  auto again = std::make_shared<DesktopPrimaryAdSdk>(o);
  // Obtained means that the player has answered, not that they agreed: a refusal counts too, and
  // only storedChoice tells which it was.
  EXPECT_EQ(again->consentStatus(), ConsentStatus::Obtained);
  EXPECT_EQ(again->storedChoice(), "denied");
  again->ResetConsent();
  EXPECT_EQ(again->consentStatus(), ConsentStatus::Required);
  std::remove(path.c_str());
}

TEST(SimulatedAdNetworkTest, AConsentFileThatCannotBeUsedIsLoggedAndTheFormAskedForAgain) {
  struct Case {
    std::string text;
    const char* expected;
  };
  // The 300 brackets are balanced, so the text is well-formed and is refused for its depth alone.
  std::string deep(300, '[');
  deep.append(300, ']');
  std::string tooLong(5000, ' ');  // a valid choice, but past the size a consent file has
  tooLong.append(R"({"choice": "granted"})");
  const Case cases[] = {
      {"{", "malformed JSON"},
      {"[1e400]", "malformed JSON"},
      {deep, "nests deeper"},
      {"[]", "/choice is missing"},
      {R"({"choice": 1})", "/choice must be \"granted\" or \"denied\", got 1"},
      {R"({"choice": "maybe"})", "/choice must be"},
      {tooLong, "ad consent file is unreadable"},
  };
  std::string path = (fw::testing::TestScratchDir() / "ad_consent_bad.json").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    {
      // The inner scope closes the stream, so the text is on disk before the SDK constructor reads
      // it.
      std::ofstream out(path, std::ios::trunc);
      out << c.text;
    }
    // A fresh context for each case keeps log lines of earlier cases from satisfying the checks
    // below.
    fw::testing::TestContext ctx;
    DesktopPrimaryAdSdk::Options o;
    o.network.profile = AlwaysFill();
    o.consentPath = path;
    auto sdk = std::make_shared<DesktopPrimaryAdSdk>(o);
    EXPECT_EQ(sdk->consentStatus(), ConsentStatus::Required);
    EXPECT_TRUE(ctx.log().Contains("ad consent file is unreadable")) << c.text;
    EXPECT_TRUE(ctx.log().Contains(c.expected));
  }
}

TEST(SimulatedAdNetworkTest, AnUnrulyNetworkDeliversSomeEventsTwiceAndSomeNever) {
  AdNetworkProfile p = AlwaysFill();
  p.duplicateRate = 0.5;
  p.dropRate = 0.3;
  SimulatedAdNetwork::Options o;
  o.profile = p;
  SimulatedAdNetwork net(o);
  // Atomic because the worker raises the count while this thread owns the variable.
  std::atomic<int> delivered{0};
  for (int i = 0; i < 200; ++i) net.Emit(0, [&] { ++delivered; });
  // Ticking on to about one second gives copies that are not due at once time to arrive.
  for (double t = 0.1; t < 1.0; t += 0.1) {
    net.Tick(t);
    net.Flush();
  }
  // 200 events: about 60 lost, about 100 doubled.
  EXPECT_GT(delivered.load(), 200);
  // More than 200 deliveries from 200 events is possible only with repeats, while doubling every
  // event and losing none would give 400.
  EXPECT_LT(delivered.load(), 320);
}

// Headless runs answer inside the frame's tick: the same seed gives the same answers at the
// same frames, all on the game's thread, whether or not the game asked for the main thread.
TEST(SimulatedAdNetworkTest, AnsweringInTheTickGivesTheSameFramesForTheSameSeedOnTheGameThread) {
  auto run = [](bool raiseOnMain) {
    AdNetworkProfile p = AdNetworkProfile::Healthy();
    p.duplicateRate = 0.3;
    p.dropRate = 0.2;
    p.delayRate = 0.3;
    p.delaySeconds = 0.7;
    p.errorRate = 0.2;
    p.errors = {{0, "INTERNAL_ERROR", "x"}};
    DesktopPrimaryAdSdk::Options o;
    o.network.profile = p;
    o.network.seed = 42;
    o.network.viewer = AdViewerScript::Watch;
    o.network.answerInTick = true;
    o.consentRequired = false;
    auto sdk = std::make_shared<DesktopPrimaryAdSdk>(o);
    sdk->SetRaiseAdEventsOnMainThread(raiseOnMain);
    std::vector<std::string> trace;
    int frame = 0;
    bool offThread = false;
    auto note = [&](std::string what) {
      // The frame is read when the event arrives, not when the ad was requested: a load from frame
      // 61 answered in frame 90 is noted as "90 filled". Comparing traces thus compares timing as
      // well as order.
      trace.push_back(std::to_string(frame) + " " + what);
    };
    const auto game = std::this_thread::get_id();
    for (frame = 1; frame <= 900; ++frame) {
      // Requests an ad at frames 1, 61, 121 and so on up to 841, which makes 15 loads in 15 game
      // seconds.
      if (frame % 60 == 1)
        sdk->LoadFullScreen(AdFormat::Interstitial, "ca-app-pub-1/1", {}, [&, game](std::shared_ptr<PrimaryFullScreenAd> ad, std::optional<AdError> e) {
          // Once set, the flag stays set, so a single callback on another thread fails the run.
          offThread |= std::this_thread::get_id() != game;
          note(ad ? "filled" : "failed " + (e ? e->name : std::string()));
          if (!ad) return;
          PrimaryFullScreenEvents ev;
          ev.opened = [&, game] { offThread |= std::this_thread::get_id() != game; note("opened"); };
          ev.closed = [&, game] { offThread |= std::this_thread::get_id() != game; note("closed"); };
          ev.paid = [&, game](AdValue v) { offThread |= std::this_thread::get_id() != game; note("paid " + std::to_string(v.valueMicros)); };
          ad->SetEvents(ev);
          ad->Show();
        });
      // Dividing the frame number avoids the rounding error that adding up 1/60 would gather.
      sdk->Tick(frame / 60.0);
    }
    // As the game does at quit: answers still due hold the SDK, which holds the network.
    sdk->network()->Shutdown();
    EXPECT_FALSE(offThread);
    return trace;
  };
  for (bool raiseOnMain : {true, false}) {
    SCOPED_TRACE(raiseOnMain ? "events on the main thread" : "events as raised");
    auto first = run(raiseOnMain);
    // Two empty traces would be equal, so enough events must have happened for the comparison to
    // mean anything.
    EXPECT_GE(first.size(), 10u);
    EXPECT_EQ(first, run(raiseOnMain));
  }
}
