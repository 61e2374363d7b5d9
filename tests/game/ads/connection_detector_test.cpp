#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/device/device_setup.h"
#include "engine/net/web_request_system.h"
#include "game/ads/connection_detector.h"
#include "game/platform/game_settings.h"
#include "support/http_test_server.h"
#include "support/test_context.h"

using fw::testing::HttpTestResponse;

namespace {

// Each routine adds one and ends, so a count of 1 means that its wait was released and 0 that it
// is still suspended.
class Waiter : public fw::Component {
  FW_COMPONENT(Waiter)
 public:
  int online = 0, offline = 0;
  // The wait object is taken by value so that the coroutine frame keeps it alive across the
  // suspension.
  fw::Routine WaitOnline(std::shared_ptr<const fw::WaitObject> w) {
    co_await fw::WaitOn(w);
    ++online;
  }
  fw::Routine WaitOffline(std::shared_ptr<const fw::WaitObject> w) {
    co_await fw::WaitOn(w);
    ++offline;
  }
};
FW_REGISTER_COMPONENT(Waiter)

struct DetectorTest : ::testing::Test {
  DetectorTest() {
    fw::AddWebRequests(ctx.engine());
    info = fw::AddDeviceSystems(ctx.engine(), std::nullopt).info;
    // Overridden so that the host machine's own network state has no say in the results.
    info->SetReachabilityOverride(fw::NetworkReachability::ReachableViaLocalAreaNetwork);
    server.Route("/probe", HttpTestResponse::Status(204));
    server.Route("/broken", HttpTestResponse::Status(503, "down"));
  }
  // The wall clock runs with the game's frames unless a test holds it (a headless run far
  // faster than real time) or moves it on by itself.
  ConnectionDetector* Spawn(const std::string& path, float delay = 5.0f) {
    fw::GameObject* go = ctx.world().CreateObject("Connectivity");
    // Inactive while the fields are filled in, so the detector does not start with its default
    // address, delay and clock.
    go->SetActive(false);
    auto* d = go->AddComponent<ConnectionDetector>();
    d->probeUrl = server.Url(path);
    d->_networkCheckDelay = delay;
    // Normally wall is an offset: with unscaledTime at 2 and wall at 5 the detector reads 7, and
    // time still advances when timeScale is 0. With holdWall set it reads 5 until the test changes
    // wall.
    d->wallClock = [this] { return holdWall ? wall : ctx.time().unscaledTime + wall; };
    go->SetActive(true);
    return d;
  }
  // Loopback answers take real time: step frames until the condition holds (bounded).
  template <class F>
  bool FramesUntil(F cond, int max = 3000) {
    for (int i = 0; i < max; ++i) {
      if (cond()) return true;
      ctx.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
  }
  void TearDown() override {
    // A handle left over from this test could make the next test's detector count as a later one,
    // which destroys itself.
    ConnectionDetector::Main.Reset();
    GameSettings::Current() = {};
  }
  bool holdWall = false;
  double wall = 0;
  fw::testing::HttpTestServer server;
  fw::testing::TestContext ctx;
  fw::SystemInfo* info = nullptr;
};

}  // namespace

TEST_F(DetectorTest, OnlineOnlyAfterTheFirstProbeAnswers) {
  std::atomic<bool> release{false};
  // The handler blocks away from the test's thread while frames go on, hence the atomic flag. It
  // returns once release is set.
  server.Route("/slow", [&release](const fw::testing::HttpTestRequest&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return HttpTestResponse::Status(200, "ok");
  });
  auto* d = Spawn("/slow");
  auto* w = ctx.SpawnWith<Waiter>("waiter");
  w->StartRoutine(w->WaitOnline(d->WaitForConnection()));
  ctx.Frame();  // the monitor starts on the detector's first frame
  // Makes sure the request has reached the server, so the 30 frames that follow show that an
  // unanswered probe does not count as online, and not merely that none was sent.
  ASSERT_TRUE(server.WaitForRequests(1));
  ctx.Frames(30);
  EXPECT_FALSE(d->Available());
  EXPECT_EQ(w->online, 0);
  release = true;
  ASSERT_TRUE(FramesUntil([&] { return w->online == 1; }));
  EXPECT_TRUE(d->Available());
}

TEST_F(DetectorTest, FlightModeIsNoticedWithinAFrameAndEndsDisconnectionWaits) {
  auto* d = Spawn("/probe");
  ASSERT_TRUE(FramesUntil([&] { return d->Available(); }));
  auto* w = ctx.SpawnWith<Waiter>("waiter");
  w->StartRoutine(w->WaitOffline(d->WaitForDisconnection()));
  // While online, the disconnection wait must stay suspended; otherwise the later count of 1 would
  // prove nothing.
  ctx.Frames(5);
  EXPECT_EQ(w->offline, 0);
  info->SetReachabilityOverride(fw::NetworkReachability::NotReachable);
  ctx.Frames(2);
  EXPECT_FALSE(d->Available());
  EXPECT_EQ(w->offline, 1);
  int probes = d->probeCount();
  // Moves the wall clock past the minimum spacing, which could otherwise hold back the probe
  // expected within two frames.
  wall += ConnectionDetector::kMinProbeSpacingSeconds;
  info->SetReachabilityOverride(fw::NetworkReachability::ReachableViaCarrierDataNetwork);
  ctx.Frames(2);
  EXPECT_EQ(d->probeCount(), probes + 1) << "a new probe starts at once";
  EXPECT_TRUE(FramesUntil([&] { return d->Available(); }));
}

TEST_F(DetectorTest, HttpErrorCountsAsOfflineAndProbesRepeatOnlyInGameTime) {
  auto* d = Spawn("/broken", 1.0f);
  // Waits for the log line as well as the count, because the count alone does not show that the
  // answer was handled.
  ASSERT_TRUE(FramesUntil([&] { return d->probeCount() == 1 && ctx.log().Contains("Web Request Failed : "); }));
  EXPECT_FALSE(d->Available());
  EXPECT_TRUE(ctx.log().Contains("HTTP 503"));
  ctx.time().timeScale = 0;
  // At 60 frames a second this is about 3.3 s of unscaled time against a delay of 1 s. The wall
  // clock passes the delay too, so stopped game time is what holds the probe back.
  ctx.Frames(200);  // more than the delay in frames, but no game time
  EXPECT_EQ(d->probeCount(), 1) << "no new probe while the game's time is stopped";
  info->SetReachabilityOverride(fw::NetworkReachability::NotReachable);
  // One frame offline is enough for the monitor to see the loss; without it the two overrides
  // would cancel out unseen.
  ctx.Frame();
  info->SetReachabilityOverride(fw::NetworkReachability::ReachableViaLocalAreaNetwork);
  wall += ConnectionDetector::kMinProbeSpacingSeconds;
  ctx.time().timeScale = 1;
  EXPECT_TRUE(FramesUntil([&] { return d->probeCount() == 2; })) << "the loss was noticed and a new probe followed";
}

TEST_F(DetectorTest, LossOfReachabilityIsNoticedWhileTheGamesTimeIsStopped) {
  auto* d = Spawn("/probe", 1.0f);
  ASSERT_TRUE(FramesUntil([&] { return d->Available(); }));
  auto* w = ctx.SpawnWith<Waiter>("waiter");
  w->StartRoutine(w->WaitOffline(d->WaitForDisconnection()));
  ctx.time().timeScale = 0;
  ctx.Frames(3);
  info->SetReachabilityOverride(fw::NetworkReachability::NotReachable);
  ctx.Frames(2);
  EXPECT_FALSE(d->Available()) << "noticed with the game's time stopped";
  // The waiting routine is also resumed at timeScale 0, so code that waits for a disconnection
  // reacts while the game is paused.
  EXPECT_EQ(w->offline, 1);
}

// A headless run goes hundreds of times faster than real time: game-time pacing alone would
// send a request every few wall milliseconds.
TEST_F(DetectorTest, ProbesArePacedInWallTimeAsWellAsGameTimeWithAFloor) {
  struct Case {
    const char* name;
    float delay;             // game seconds between probes
    double wallPerGameSecond;
    int minProbes, maxProbes;  // over 100 s of game time, the first one included
  };
  // The number of floor-spaced probes that fit into 100 s. The case allows one either way for the
  // first probe and for rounding.
  const int floored = static_cast<int>(100.0 / ConnectionDetector::kMinProbeSpacingSeconds);
  // A probe needs both clocks to have passed the delay. At real time, 20 s gives probes at 0, 20,
  // 40, 60 and 80, perhaps one at 100. At half speed the wall covers 50 s, so 0, 20 and 40 at
  // most. At 550x it covers about 0.18 s, leaving the first probe alone.
  const Case cases[] = {
      {"real time: once per delay", 20.0f, 1.0, 5, 6},
      {"half real time: the wall clock holds it back", 20.0f, 0.5, 2, 3},
      {"550x real time: the wall clock holds it back", 20.0f, 1.0 / 550.0, 1, 1},
      {"the wall runs ahead: game time holds it back", 20.0f, 10.0, 5, 6},
      {"a delay below the floor: the floor", 0.5f, 1.0, floored - 1, floored + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    holdWall = true;
    wall = 1000;
    auto* d = Spawn("/probe", c.delay);
    for (int f = 0; f < 100 * 60; ++f) {
      // The wall moves in one step per 60 frames, at the start of each game second.
      if (f % 60 == 0) wall += c.wallPerGameSecond;
      ctx.Frame();
      // A loopback answer takes a millisecond or two of real time; keep it to a few frames.
      for (int i = 0; i < 20 && d->probing(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    EXPECT_GE(d->probeCount(), c.minProbes);
    EXPECT_LE(d->probeCount(), c.maxProbes);
    ctx.world().DestroyImmediate(d->gameObject());
    // Lets the next case's detector become the main one instead of destroying itself as a
    // duplicate.
    ConnectionDetector::Main.Reset();
  }
}

// A headless run (the manual clock, answers on the game clock) probes on the same frames every
// time: its own clock spaces the probes, and a probe of this machine waits for no real time.
TEST_F(DetectorTest, OnTheManualClockProbesLandOnFixedFrames) {
  ctx.engine().GetSystem<fw::WebRequestSystem>()->SetOnGameClock(true);
  auto* d = Spawn("/probe", 5.0f);
  d->wallClock = {};  // the detector's own choice of clock
  ctx.Frame();        // starts, sends the first probe
  EXPECT_EQ(d->probeCount(), 1);
  EXPECT_FALSE(d->Available());
  ctx.Frame();  // the answer arrives
  EXPECT_TRUE(d->Available());
  int secondAt = -1;
  for (int frame = 3; frame <= 400 && secondAt < 0; ++frame) {
    ctx.Frame();
    if (d->probeCount() == 2) secondAt = frame;
  }
  EXPECT_EQ(secondAt, 303) << "5 s of game time after the answer, on a clock of 60 frames a second";
}

TEST_F(DetectorTest, ProbeIntervalComesFromTheSettingsUnlessTheSceneSetsIt) {
  GameSettings::Current().probeIntervalSeconds = 7.0f;
  // A delay of 0 stands for "not set in the scene" and is replaced by the settings' 7 s on the
  // first frame; the 3 s set further down stays, although the settings still say 7.
  auto* fromSettings = Spawn("/probe", 0.0f);
  ctx.Frame();
  EXPECT_FLOAT_EQ(fromSettings->_networkCheckDelay, 7.0f);
  ctx.world().DestroyImmediate(fromSettings->gameObject());
  ConnectionDetector::Main.Reset();
  auto* fromScene = Spawn("/probe", 3.0f);
  ctx.Frame();
  EXPECT_FLOAT_EQ(fromScene->_networkCheckDelay, 3.0f);
}

TEST_F(DetectorTest, AProbeToAServerThatNeverAnswersTimesOutAsOffline) {
  server.Route("/hang", HttpTestResponse::Hang());
  auto* d = Spawn("/hang", 1.0f);
  // Still in time after Spawn, because the monitor sends its first probe only once a frame is
  // stepped.
  d->probeTimeoutSeconds = 0.3f;
  ASSERT_TRUE(FramesUntil([&] { return ctx.log().Contains("Web Request Failed : "); }));
  EXPECT_FALSE(d->Available());
  EXPECT_TRUE(ctx.log().Contains("timed out") || ctx.log().Contains("Timeout")) << "the reason is named";
  wall += ConnectionDetector::kMinProbeSpacingSeconds;
  EXPECT_TRUE(FramesUntil([&] { return d->probeCount() == 2; })) << "the monitor goes on after a time-out";
}

TEST_F(DetectorTest, ALaterDetectorDestroysItself) {
  auto* first = Spawn("/probe");
  // The returned pointer is dropped on purpose: this detector is gone after the next frame.
  Spawn("/probe");
  ctx.Frame();
  EXPECT_EQ(ConnectionDetector::Main.Get(), first);
  EXPECT_EQ(ctx.world().FindObjectsOfType<ConnectionDetector>().size(), 1u);
}
