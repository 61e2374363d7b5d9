#include "game/performance/fps_drop_handler.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "engine/camera/camera_brain.h"
#include "engine/camera/virtual_camera.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_manager.h"
#include "game/performance/round_half_even.h"
#include "support/temp_cleanup.h"
#include "support/test_context.h"

namespace {

// A level's watchdog with one crowd to switch off, and a camera whose lens comes from a live
// virtual camera through the brain, as in a race.
struct Rig {
  fw::testing::TestContext ctx;
  FPSDropHandler* handler = nullptr;
  fw::GameObject* crowd = nullptr;
  fw::Camera* camera = nullptr;

  Rig() {
    fw::GameObject* camObject = ctx.Spawn("Main Camera");
    camObject->tag = "MainCamera";
    camera = camObject->AddComponent<fw::Camera>();
    camObject->AddComponent<fw::CameraBrain>();
    auto* vcam = ctx.SpawnWith<fw::VirtualCamera>("Chase Camera");
    vcam->lens.farClipPlane = 400;
    crowd = ctx.Spawn("Crowd");
    handler = ctx.SpawnWith<FPSDropHandler>("Frame Rate Watch");
    handler->targetObject = {fw::Ref<fw::GameObject>(crowd), fw::Ref<fw::GameObject>()};  // an empty entry is skipped
  }

  // Runs frames for `seconds` of game time, each frame lasting frameTime(t) seconds, t the game
  // time at its start.
  void Run(double seconds, const std::function<double(double)>& frameTime) {
    double end = ctx.time().time + seconds;
    while (ctx.time().time < end) {
      ctx.engine().manualClock()->SetStep(frameTime(ctx.time().time));
      ctx.Frame();
    }
  }
  void RunAt(double seconds, double fps) {
    Run(seconds, [fps](double) { return 1.0 / fps; });
  }
  bool dropped() const { return handler->objectsDisabled; }
};

TEST(FPSDropHandler, SamplesRoundHalfToEven) {
  struct Case {
    double x;
    int expected;
  } cases[] = {{14.5, 14}, {15.5, 16}, {24.5, 24}, {25.5, 26}, {24.49, 24}, {15.51, 16}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.expected) << c.x;
  EXPECT_EQ(FPSDropHandler::FramesPerSecond(1.0f / 60), 60);
  EXPECT_EQ(FPSDropHandler::FramesPerSecond(0.0f), 0);
}

TEST(FPSDropHandler, ASampleAtTheThresholdStartsADrop) {
  struct Case {
    double fps;
    bool drops;
  } cases[] = {{15, true}, {16, false}, {9, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    Rig rig;
    rig.RunAt(3, 60);
    ASSERT_FALSE(rig.dropped());
    rig.RunAt(2.5, c.fps);
    EXPECT_EQ(rig.dropped(), c.drops);
    EXPECT_EQ(rig.crowd->activeSelf(), !c.drops);
    if (c.drops) {
      rig.RunAt(0.1, 30);  // the brain runs on; the watchdog's far plane must hold against the lens
      EXPECT_FLOAT_EQ(rig.camera->farClipPlane, FPSDropHandler::kDropFarClip);
    } else {
      EXPECT_FLOAT_EQ(rig.camera->farClipPlane, 400);
    }
  }
}

// During a drop samples come every 2 s of game time; a sample of 25 counts as good, 24 resets
// the count; three good in a row end the drop.
TEST(FPSDropHandler, RecoveryNeedsThreeGoodSamplesInARow) {
  struct Case {
    const char* name;
    std::vector<double> samples;  // the rates at 2, 4, 6... seconds after the drop
    std::optional<int> endsAfter;  // 1-based sample that ends the drop
  } cases[] = {
      {"three good", {25, 25, 25}, 3},
      {"good good bad good good good", {30, 30, 20, 30, 30, 30}, 6},
      {"24 resets the count", {25, 25, 24, 25, 25}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.RunAt(2, 60);
    std::optional<double> dropAt;
    rig.Run(3, [&](double t) {
      if (!dropAt && rig.dropped()) dropAt = t;
      return dropAt ? 1.0 / 60 : 1.0 / 10;
    });
    ASSERT_TRUE(dropAt);
    // The k-th sample falls at dropAt + 2k: frames in the second around it run at its rate.
    auto schedule = [&](double t) {
      double k = (t - *dropAt) / 2.0;
      int nearest = static_cast<int>(std::lround(k));
      if (nearest >= 1 && nearest <= static_cast<int>(c.samples.size()) && std::abs(k - nearest) < 0.4)
        return 1.0 / c.samples[nearest - 1];
      return 1.0 / 10;  // bad everywhere else, so only the scheduled samples count
    };
    auto runUntil = [&](double offset) { rig.Run(*dropAt + offset - rig.ctx.time().time, schedule); };
    size_t n = c.samples.size();
    int end = c.endsAfter.value_or(static_cast<int>(n) + 1);
    runUntil(2.0 * end - 0.5);
    EXPECT_TRUE(rig.dropped()) << "still in force just before sample " << end;
    EXPECT_FALSE(rig.crowd->activeSelf());
    if (!c.endsAfter) {
      runUntil(2.0 * n + 0.5);
      EXPECT_TRUE(rig.dropped());
      continue;
    }
    runUntil(2.0 * end + 0.5);
    EXPECT_FALSE(rig.dropped()) << "over after sample " << end;
    EXPECT_TRUE(rig.crowd->activeSelf());
    EXPECT_EQ(rig.handler->consecutiveGoodFPS, 0);
    EXPECT_FLOAT_EQ(rig.camera->farClipPlane, FPSDropHandler::kRecoveredFarClip);
  }
}

TEST(FPSDropHandler, StoppedGameTimeTakesNoSamples) {
  Rig rig;
  rig.RunAt(2, 60);
  rig.ctx.time().timeScale = 0;
  rig.ctx.engine().manualClock()->SetStep(0.1);  // 10 fps while the game stands
  rig.ctx.Frames(300);
  EXPECT_FALSE(rig.dropped());
  rig.ctx.time().timeScale = 1;
  rig.RunAt(1.5, 10);
  EXPECT_TRUE(rig.dropped());
}

// A level arrives with a scene load: on a slow machine the frame that carries the switch and
// the one that carries the level's first Starts are long, and neither is taken for a drop;
// ordinary slow frames after them still are.
TEST(FPSDropHandler, TheFramesOfASceneLoadAreNotSampled) {
  namespace fs = std::filesystem;
  fs::path root = fw::testing::TestScratchDir();
  fs::create_directories(root / "Scenes");
  std::ofstream(root / "Scenes/Level.json") << R"({"objects": [{"id": "crowd", "name": "Crowd"},
      {"name": "Frame Rate Watch", "components": [{"type": "FPSDropHandler", "targetObject": ["crowd"]}]}]})";
  auto settings = fw::testing::TestContext::Defaults();
  settings.assetsDir = root.string();
  settings.buildScenes = {"Scenes/Level"};
  {
    fw::testing::TestContext ctx(settings);
    fw::ManualClock* clock = ctx.engine().manualClock();
    ASSERT_TRUE(ctx.engine().scenes().LoadSceneNow(0).ok());
    clock->SetStep(0.25);  // 4 fps while the level loads
    ctx.Frames(2);
    auto handlers = ctx.world().FindObjectsOfType<FPSDropHandler>();
    ASSERT_EQ(handlers.size(), 1u);
    FPSDropHandler* handler = handlers.front();
    clock->SetStep(1.0 / 60);
    ctx.Seconds(3);
    EXPECT_FALSE(handler->objectsDisabled);
    clock->SetStep(0.1);
    ctx.Seconds(1.5);
    EXPECT_TRUE(handler->objectsDisabled);
  }
}

}  // namespace
