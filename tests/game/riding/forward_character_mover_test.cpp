#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/virtual_camera.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/tween/tweens.h"
#include "game/audio/audio_manager.h"
#include "game/race/game_manager.h"
#include "game/race/level_visit_camera.h"
#include "game/riding/autoplay_rider.h"
#include "game/riding/forward_character_mover.h"
#include "game/riding/road_keeper.h"
#include "game/riding/steering_sensitivity.h"
#include "game/riding/virtual_finger.h"
#include "../race/race_test_support.h"

using Dunmere::ForwardCharacterMover;
using Pemberlin::Essentials::Audio::AudioManager;
using race_test::GameRun;
using race_test::TempAssets;

namespace {

// The game scene on the fixture level with control given at once; the mover stands on open,
// flat ground away from the track's ramp and triggers.
struct MoverTest : ::testing::Test {
  // Declared before `run`, so it is destroyed after it: the engine is gone before its assets
  // folder is removed.
  TempAssets assets;
  std::unique_ptr<GameRun> run;
  ForwardCharacterMover* m = nullptr;
  fw::Input* input = nullptr;

  void SetUp() override {
    assets.Level(1);
    assets.Cycle(1);
    StartRun();
  }
  // A fresh game on the same assets (tables of cases start each case here).
  void StartRun() {
    run.reset();
    run = std::make_unique<GameRun>(assets.root());
    run->ctx().Seconds(0.6);  // the mover's start routine picks up the bicycle after 0.5 s
    m = run->mover();
    ASSERT_NE(m, nullptr);
    input = run->engine().GetSystem<fw::Input>();
    // What the screen flow does when it opens: the fly-over camera goes, the menu camera is live.
    LevelVisitCamera::instance->ShowMenuOrLevelVisit();
    Place(glm::vec3(-40, 0.06f, -40));
    run->gm()->AllowPlayerControll = true;
    // Off the road on purpose: the road keeper would put the mover back on it.
    if (auto* keeper = m->gameObject()->GetComponent<RoadKeeper>()) keeper->SetEnabled(false);
  }
  void Place(glm::vec3 p) {
    m->transform().SetPosition(p);
    m->transform().SetRotation(glm::quat(1, 0, 0, 0));
  }
  void Down(glm::vec2 p) { input->Inject(fw::InputEvent::Touch(fw::InputEventType::TouchDown, 1, p)); }
  void Move(glm::vec2 p) { input->Inject(fw::InputEvent::Touch(fw::InputEventType::TouchMove, 1, p)); }
  void Up() { input->Inject(fw::InputEvent::Touch(fw::InputEventType::TouchUp, 1, glm::vec2(640, 200))); }
  // Runs frames until exactly n more physics steps have run.
  void Steps(int n) {
    uint64_t until = run->engine().time().fixedStepCount + n;
    while (run->engine().time().fixedStepCount < until) run->ctx().Frame();
  }
  float Yaw() const { return m->transform().eulerAngles().y; }
};

// Gives the shortest signed turn, so crossing north does no harm: from 350 to 10 the difference is
// -340, which becomes 20. Turns beyond 180 degrees would wrap.
float YawDelta(float from, float to) { return std::remainder(to - from, 360.0f); }

// The turn rate is twice the sideways share of the screen width, held to 1: 0.1 of 1280 is 128
// pixels and gives 0.2, while 0.5 and 0.75 both give 1. Full input turns 90 degrees a second, so
// 0.2 gives 18 degrees in 50 steps.
TEST_F(MoverTest, TheFingerAsideFromWhereItLandedSetsTheTurnRate) {
  const std::pair<float, float> cases[] = {{0.1f, 0.2f}, {-0.1f, -0.2f}, {0.5f, 1.0f}, {0.75f, 1.0f}};
  for (auto [fraction, expected] : cases) {
    SCOPED_TRACE(fraction);
    Place(glm::vec3(-40, 0.06f, -40));
    Down({640, 200});
    // The landing point must reach a physics step before the finger moves, as the sideways
    // distance is measured from it.
    Steps(2);
    Move({640 + fraction * 1280, 200});
    Steps(2);
    EXPECT_TRUE(m->isDragging);
    EXPECT_NEAR(m->rotationInput, expected, 1e-4f);
    float before = Yaw();
    Steps(50);  // one second of physics
    EXPECT_NEAR(YawDelta(before, Yaw()), 90.0f * expected, 0.05f);
    Up();
    Steps(2);
    EXPECT_FALSE(m->isDragging);
    EXPECT_EQ(m->rotationInput, 0.0f);
  }
}

// The saved steering sensitivity scales the finger's reach; the sharpest turn stays the
// bicycle's own. A damaged value steers as 1.0 and is logged once, not every step.
TEST_F(MoverTest, TheSavedSteeringSensitivityScalesTheTurn) {
  struct Case {
    int stored;
    float fraction, input;
    bool damaged;
  };
  const Case cases[] = {{100, 0.1f, 0.2f, false}, {50, 0.1f, 0.1f, false},   {200, 0.1f, 0.4f, false},
                        {200, 0.4f, 1.0f, false}, {0, 0.1f, 0.2f, true},     {5000, 0.1f, 0.2f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    fw::LogCapture logs;
    ASSERT_TRUE(run->engine().prefs().SetInt(SteeringSensitivity::Key, c.stored).ok());
    Place(glm::vec3(-40, 0.06f, -40));
    Down({640, 200});
    Steps(2);
    Move({640 + c.fraction * 1280, 200});
    Steps(2);
    EXPECT_NEAR(m->rotationInput, c.input, 1e-4f);
    float before = Yaw();
    Steps(50);
    EXPECT_NEAR(YawDelta(before, Yaw()), 90.0f * c.input, 0.05f);
    Up();
    Steps(2);
    EXPECT_EQ(logs.Count(SteeringSensitivity::Key), c.damaged ? 1u : 0u);
  }
}

// 45 pixels is about 0.035 of the width, too little to count as a drag. The finger is still down,
// though, so speed grows by 8 a second over 1 + 50 steps: 8 * 51 * 0.02 = 8.16.
TEST_F(MoverTest, AShortDragAcceleratesButNeitherSteersNorLeans) {
  Down({640, 200});
  Steps(1);
  Move({640 + 45, 200});
  float yaw = Yaw();
  Steps(50);
  EXPECT_FALSE(m->isDragging);
  EXPECT_EQ(m->rotationInput, 0.0f);
  EXPECT_NEAR(YawDelta(yaw, Yaw()), 0.0f, 1e-3f);
  EXPECT_NEAR(m->CurrentSpeed(), 8.0f * 51 * 0.02f, 1e-3f);
  EXPECT_NEAR(m->tiltTarget->transform().localPosition().x, 0.0f, 1e-5f);
}

// Gaining 8 a second is 0.16 a step: 312 steps give 49.92, and the next one is held at 50.
// Coasting loses 20 a second, 0.4 a step, so 124 steps leave 0.4 and the 125th brings it to rest.
TEST_F(MoverTest, FromRestToTopSpeedIn6Point25sAndBackToRestIn2Point5s) {
  Down({640, 200});
  Steps(312);
  EXPECT_LT(m->CurrentSpeed(), 50.0f);
  Steps(1);
  EXPECT_FLOAT_EQ(m->CurrentSpeed(), 50.0f);
  Steps(20);
  EXPECT_FLOAT_EQ(m->CurrentSpeed(), 50.0f);
  Up();
  Steps(124);
  EXPECT_GT(m->CurrentSpeed(), 0.0f);
  Steps(1);
  EXPECT_NEAR(m->CurrentSpeed(), 0.0f, 1e-3f);
}

TEST_F(MoverTest, ARampThrowsTheMoverUpWithTwoUnitsOfExtraSpeed) {
  for (bool touching : {true, false}) {
    SCOPED_TRACE(touching);
    Place(glm::vec3(-40, 0.06f, -40));
    fw::GameObject* ramp = run->engine().world().CreateObject("Test Ramp");
    ramp->SetLayer(9);
    // Sunk into the ground: only the jump ray reaches it, the capsule never touches it.
    ramp->transform().SetPosition(glm::vec3(-40, -0.5f, -40));
    ramp->AddComponent<fw::BoxCollider>()->SetSize(glm::vec3(4, 0.1f, 40));
    Down({640, 200});
    run->ctx().Frame();
    m->currentSpeed = 50;
    m->verticalVelocity = 0;
    uint64_t step = run->engine().time().fixedStepCount;
    while (run->engine().time().fixedStepCount == step) run->ctx().Frame();
    EXPECT_FLOAT_EQ(m->verticalVelocity, 8.0f);
    EXPECT_FLOAT_EQ(m->CurrentSpeed(), 52.0f);
    ramp->SetActive(false);
    if (!touching) Up();
    Steps(1);
    EXPECT_FLOAT_EQ(m->CurrentSpeed(), touching ? 50.0f : 52.0f - 20.0f * 0.02f);
    if (touching) Up();
    Steps(200);
  }
}

// The pedalling loop follows the speed, not the finger: a bicycle still rolling after the
// finger lifts keeps its loop until it is nearly stopped.
TEST(MoverPedalling, TheLoopPlaysFromSpeedOneWhetherOrNotTheFingerIsDown) {
  TempAssets assets;
  assets.Level(1);
  assets.Cycle(1);
  race_test::GameOptions o;
  o.audio = true;
  GameRun run(assets.root(), o);
  run.ctx().Seconds(0.6);
  ForwardCharacterMover* m = run.mover();
  ASSERT_NE(m, nullptr);
  LevelVisitCamera::instance->ShowMenuOrLevelVisit();
  m->transform().SetPosition(glm::vec3(-40, 0.06f, -40));
  run.gm()->AllowPlayerControll = true;
  fw::AudioSource* loop = AudioManager::Manager ? AudioManager::Manager->PedallingAudioSource.Get() : nullptr;
  ASSERT_NE(loop, nullptr);
  fw::Input* input = run.engine().GetSystem<fw::Input>();
  auto runUntil = [&](auto done) {
    for (int i = 0; i < 2000 && !done(); ++i) run.ctx().Frame();
  };

  input->Inject(fw::InputEvent::Touch(fw::InputEventType::TouchDown, 1, glm::vec2(640, 200)));
  run.ctx().Frame();
  EXPECT_FALSE(loop->isPlaying()) << "the first push from rest is below speed 1";
  runUntil([&] { return m->CurrentSpeed() >= 20.0f; });
  run.ctx().Frame();
  EXPECT_TRUE(loop->isPlaying());

  input->Inject(fw::InputEvent::Touch(fw::InputEventType::TouchUp, 1, glm::vec2(640, 200)));
  run.ctx().Frames(3);
  ASSERT_GT(m->CurrentSpeed(), 5.0f);
  EXPECT_TRUE(loop->isPlaying()) << "still rolling at " << m->CurrentSpeed();
  runUntil([&] { return m->CurrentSpeed() < 1.0f; });
  run.ctx().Frames(2);
  EXPECT_FALSE(loop->isPlaying()) << "stopped at " << m->CurrentSpeed();
}

TEST_F(MoverTest, ShakeTweensPlayFromSpeedFortyAndPauseBelow) {
  // The speed that counts is the one after the step. Holding adds 0.16, so 39.7 ends at 39.86 and
  // 39.9 at 40.06; coasting takes 0.4, so 41.0 ends at 40.6 and 40.3 at 39.9.
  const std::tuple<bool, float, bool> cases[] = {
      {true, 39.7f, false}, {true, 39.9f, true}, {false, 41.0f, true}, {false, 40.3f, false}};
  for (auto [hold, speed, playing] : cases) {
    SCOPED_TRACE(speed);
    if (hold) Down({640, 200});
    run->ctx().Frame();
    m->currentSpeed = speed;
    Steps(1);
    EXPECT_EQ(fw::Tweens::IsPlaying("Shake"), playing);
    if (hold) Up();
    Steps(1);
  }
}

// The needle sweeps 135 degrees in proportion to speed: at 25 of 50 it has gone 67.5 from 40,
// which is -27.5. Speed above the maximum, as after a ramp, stays at -95.
TEST_F(MoverTest, TheNeedleGoesFromFortyDegreesAtRestToMinusNinetyFiveAtTopSpeed) {
  EXPECT_FLOAT_EQ(ForwardCharacterMover::NeedleAngle(0, 50), 40.0f);
  EXPECT_FLOAT_EQ(ForwardCharacterMover::NeedleAngle(25, 50), -27.5f);
  EXPECT_FLOAT_EQ(ForwardCharacterMover::NeedleAngle(50, 50), -95.0f);
  EXPECT_FLOAT_EQ(ForwardCharacterMover::NeedleAngle(52, 50), -95.0f);
  m->currentSpeed = 25.4f;  // coasting takes 0.4 off in one step
  Steps(1);
  EXPECT_FLOAT_EQ(m->angle, -27.5f);
}

// A quarter of the width gives half steering and a tilt of -7.5. With handle rotation on, the rig
// and the handlebar show it with the opposite sign; with it off, the tilt value is still computed
// but both rotations stay exactly as they were.
TEST_F(MoverTest, WithoutHandleRotationNeitherTheHandlebarNorTheRigRolls) {
  for (bool rotateHandle : {false, true}) {
    SCOPED_TRACE(rotateHandle);
    m->allowRotateHandle = rotateHandle;
    m->allowTilt = true;
    m->allowLeanMovement = false;
    fw::GameObject* pivot = m->handlePivot.Get();
    ASSERT_NE(pivot, nullptr);
    glm::quat pivotBefore = pivot->transform().localRotation();
    glm::quat rigBefore = m->tiltTarget->transform().localRotation();
    Down({640, 200});
    Steps(1);
    Move({640 + 0.25f * 1280, 200});
    Steps(30);
    EXPECT_NEAR(m->currentTilt, -7.5f, 1e-3f);
    glm::vec3 rig = m->tiltTarget->transform().localEulerAngles();
    if (rotateHandle) {
      EXPECT_NEAR(std::remainder(rig.z, 360.0f), 7.5f, 1e-2f);
      EXPECT_NEAR(std::remainder(pivot->transform().localEulerAngles().y, 360.0f), 7.5f, 1e-2f);
    } else {
      EXPECT_EQ(pivot->transform().localRotation(), pivotBefore);
      EXPECT_EQ(m->tiltTarget->transform().localRotation(), rigBefore);
    }
    Up();
    Steps(50);
  }
}

// The mover hangs five units up with a finger down for a second. An unchanged height shows that
// gravity is held back too, not just steering and speed.
TEST_F(MoverTest, WithoutControlTheMoverDoesNothingAtAll) {
  run->gm()->AllowPlayerControll = false;
  Place(glm::vec3(-40, 5, -40));
  Down({640, 200});
  Steps(50);
  EXPECT_EQ(m->CurrentSpeed(), 0.0f);
  EXPECT_EQ(m->verticalVelocity, 0.0f);
  EXPECT_NEAR(m->transform().position().y, 5.0f, 1e-5f);
}

// The start position is zeroed first, so a landing that was never recorded would show. The first
// step with control must take the finger's present place, 900, as its landing point.
TEST_F(MoverTest, AFingerAlreadyDownWhenControlBeginsLandsThereAndDrags) {
  run->gm()->AllowPlayerControll = false;
  m->dragStartPos = glm::vec2(0);
  Down({900, 200});
  Steps(5);
  run->gm()->AllowPlayerControll = true;
  Steps(1);
  EXPECT_TRUE(m->isDragging);
  EXPECT_EQ(m->dragStartPos, glm::vec2(900, 200));
}

// Space alone is a finger that rests where it landed: speed but no drag. Right moves it aside, and
// releasing Space lifts the finger even though Right is still down.
TEST_F(MoverTest, KeysAreAFingerPlacedSidewaysFromWhereItLanded) {
  input->Inject(fw::InputEvent::Key(fw::InputEventType::KeyDown, SDL_SCANCODE_SPACE));
  Steps(3);
  EXPECT_GT(m->CurrentSpeed(), 0.0f);
  EXPECT_FALSE(m->isDragging);
  input->Inject(fw::InputEvent::Key(fw::InputEventType::KeyDown, SDL_SCANCODE_RIGHT));
  Steps(2);
  EXPECT_TRUE(m->isDragging);
  EXPECT_NEAR(m->rotationInput, 0.5f, 1e-4f);  // a quarter of the width aside
  input->Inject(fw::InputEvent::Key(fw::InputEventType::KeyUp, SDL_SCANCODE_SPACE));
  Steps(2);
  EXPECT_FALSE(m->isDragging);
  EXPECT_EQ(m->rotationInput, 0.0f);
}

// Whatever order a person presses the keys in, letting go of the steering key brings the key
// finger back to where it landed: the bicycle stops turning instead of riding off the road.
TEST_F(MoverTest, ReleasingTheSteeringKeyStopsTheTurnWhateverTheOrderOfTheKeys) {
  struct Press {
    SDL_Scancode key;
    bool down;
  };
  struct Case {
    const char* name;
    bool controlLate;  // control begins after the keys went down (the tap-to-start frame)
    std::vector<Press> presses;
  };
  const Case cases[] = {
      {"space, left, release left", false, {{SDL_SCANCODE_SPACE, true}, {SDL_SCANCODE_LEFT, true}, {SDL_SCANCODE_LEFT, false}}},
      {"left, space, release left", false, {{SDL_SCANCODE_LEFT, true}, {SDL_SCANCODE_SPACE, true}, {SDL_SCANCODE_LEFT, false}}},
      {"right, space, release right", false,
       {{SDL_SCANCODE_RIGHT, true}, {SDL_SCANCODE_SPACE, true}, {SDL_SCANCODE_RIGHT, false}}},
      {"left and space before control", true,
       {{SDL_SCANCODE_LEFT, true}, {SDL_SCANCODE_SPACE, true}, {SDL_SCANCODE_LEFT, false}}},
  };
  for (const Case& c : cases) {
    StartRun();
    if (c.controlLate) {
      run->gm()->AllowPlayerControll = false;
      m->dragStartPos = glm::vec2(0);
    }
    for (size_t i = 0; i < c.presses.size(); ++i) {
      const Press& p = c.presses[i];
      input->Inject(fw::InputEvent::Key(p.down ? fw::InputEventType::KeyDown : fw::InputEventType::KeyUp, p.key));
      Steps(6);
      if (c.controlLate && i == 1) run->gm()->AllowPlayerControll = true;
    }
    Steps(2);
    float before = Yaw();
    Steps(30);
    EXPECT_NEAR(YawDelta(before, Yaw()), 0.0f, 0.01f) << c.name;
    EXPECT_EQ(m->rotationInput, 0.0f) << c.name;
    input->Inject(fw::InputEvent::Key(fw::InputEventType::KeyUp, SDL_SCANCODE_SPACE));
    Steps(1);
  }
}

// Half the marker distance is divided by the tangent of half the horizontal view: 0.62 / (1.778 *
// 0.577) is about 0.604. The camera should end that far behind 0.55 on its local z axis, with x
// and y untouched.
TEST_F(MoverTest, TheCameraBacksOffUntilTheMarkersSpanItsView) {
  float d = ForwardCharacterMover::FitDistance(1.24f, 60.0f, 16.0f / 9.0f);
  EXPECT_NEAR(d, 0.62f / (16.0f / 9.0f * std::tan(glm::radians(30.0f))), 1e-5f);
  fw::Camera* cam = fw::Camera::main();
  ASSERT_NE(cam, nullptr);
  run->gm()->menuCam->gameObject()->SetActive(false);  // as at the race start: no camera steers it
  run->ctx().Frame();
  glm::vec3 before = cam->transform().localPosition();
  m->FitCameraZBetweenLeftRight();
  // The camera is given time to arrive before its position is read.
  run->ctx().Seconds(0.6);
  glm::vec3 after = cam->transform().localPosition();
  // The live cameras left their lens on the real one: the fit uses what the camera has now.
  float fit = ForwardCharacterMover::FitDistance(1.24f, cam->fieldOfView, cam->ActualAspect());
  EXPECT_NEAR(after.z, 0.55f - fit, 1e-4f);
  EXPECT_NEAR(after.x, before.x, 1e-4f) << before.x;
  EXPECT_NEAR(after.y, before.y, 1e-4f) << before.y;
}

// Held upright, the handlebar sits low in the view with the hands inside it, and the camera
// stays near the rider rather than far behind a bicycle whose frame then fills the screen.
TEST_F(MoverTest, OnATallScreenTheBarsSitLowWithTheHandsInView) {
  const glm::ivec2 sizes[] = {{1280, 720}, {1080, 2400}, {720, 1520}};
  for (glm::ivec2 size : sizes) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    StartRun();
    run->engine().screen().width = size.x;
    run->engine().screen().height = size.y;
    fw::Camera* cam = fw::Camera::main();
    ASSERT_NE(cam, nullptr);
    run->gm()->menuCam->gameObject()->SetActive(false);
    // As the gameplay camera leaves the real one at the hand-over: at the rider's eye.
    cam->transform().SetLocalPosition(glm::vec3(0, 1.45f, -0.05f));
    cam->transform().SetLocalEulerAngles(glm::vec3(15, 0, 0));
    cam->fieldOfView = 60;
    run->ctx().Frame();
    const glm::vec3 rest = cam->transform().localPosition();
    m->FitCameraZBetweenLeftRight();
    run->ctx().Seconds(0.6);
    const glm::vec3 l = m->leftObject->transform().position(), r = m->rightObject->transform().position();
    const glm::vec4 view = cam->ViewRect();
    glm::vec3 bars = cam->WorldToScreenPoint((l + r) * 0.5f);
    float barsHeight = (bars.y - view.y) / view.w;
    // Where the hands hold the grips: half way out to the markers.
    glm::vec3 leftHand = cam->WorldToScreenPoint(glm::mix(l, r, 0.25f)), rightHand = cam->WorldToScreenPoint(glm::mix(l, r, 0.75f));
    EXPECT_GT(leftHand.x, view.x);
    EXPECT_LT(rightHand.x, view.x + view.z);
    const float rigDistance = ForwardCharacterMover::FitDistance(glm::distance(l, r), 60.0f, 16.0f / 9.0f);
    const float behind = 0.55f - cam->transform().localPosition().z;
    if (ForwardCharacterMover::Tallness(cam->ActualAspect()) > 0) {
      EXPECT_GT(barsHeight, 0.1f);
      EXPECT_LT(barsHeight, 0.4f) << "the bars in the lower part of the view";
      EXPECT_LT(behind, 1.5f * rigDistance) << "the camera near the rider";
      // The hands at about their landscape size: they span at least half the view.
      EXPECT_GT(rightHand.x - leftHand.x, 0.5f * view.z);
    } else {
      EXPECT_NEAR(cam->transform().localPosition().y, rest.y, 1e-4f) << "landscape keeps the rig's eye";
      // Wider than the rig's 16:9 (the banner's strip is off the view) brings it a little nearer.
      EXPECT_LE(behind, rigDistance + 1e-3f);
      EXPECT_GT(behind, 0.8f * rigDistance);
    }
  }
}

TEST(MoverCameraFit, ATallScreenOpensTheViewInsteadOfBackingFarAway) {
  const float span = 1.24f;
  const float rigDistance = ForwardCharacterMover::FitDistance(span, 60.0f, 16.0f / 9.0f);
  struct Case {
    float aspect, fov;
  };
  // Landscape and wider keep the rig's view; a 3:2 screen opens it part way; phones held
  // upright reach the widest view.
  const Case cases[] = {{16.0f / 9.0f, 60.0f}, {21.0f / 9.0f, 60.0f}, {1.5f, -1}, {1080.0f / 2400.0f, 90.0f}, {720.0f / 1520.0f, 90.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aspect);
    float fov = ForwardCharacterMover::FitFieldOfView(span, 60.0f, c.aspect);
    if (c.fov > 0) {
      EXPECT_NEAR(fov, c.fov, 1e-3f);
    } else {
      EXPECT_TRUE(fov > 60.0f && fov < 90.0f) << fov;
    }
    float d = ForwardCharacterMover::FitDistance(span, fov, c.aspect);
    // A narrower screen never brings the camera nearer than the rig's own distance; upright, it
    // stays well under the 4x of a plain back-off.
    if (c.aspect < 16.0f / 9.0f) {
      EXPECT_GE(d, rigDistance - 1e-4f);
    }
    if (c.aspect < 0.5f) {
      EXPECT_LT(d, 2.5f * rigDistance);
    }
  }
  EXPECT_FLOAT_EQ(ForwardCharacterMover::FitFieldOfView(span, 60.0f, 0.0f), 60.0f);
}

// After k steps the speed is 40 - 0.4k, and each step moves 0.02 times that. For 50 steps this
// makes 0.02 * (2000 - 510) = 29.8 units, whatever the frame length.
TEST(MoverFrameRate, TheDistanceRiddenDoesNotDependOnTheFrameRate) {
  TempAssets assets;
  assets.Level(1);
  assets.Cycle(1);
  for (double frame : {1.0 / 60.0, 1.0 / 20.0, 1.0 / 7.0}) {
    SCOPED_TRACE(frame);
    race_test::GameOptions o;
    o.frameSeconds = frame;
    GameRun run(assets.root(), o);
    run.ctx().Seconds(0.8);
    ForwardCharacterMover* m = run.mover();
    m->transform().SetPosition(glm::vec3(-40, 0.06f, -40));
    m->transform().SetRotation(glm::quat(1, 0, 0, 0));
    run.ctx().Frame();
    run.gm()->AllowPlayerControll = true;
    m->currentSpeed = 40;  // coasting: 40 units/s less 20 units/s every second
    uint64_t first = run.engine().time().fixedStepCount;
    float z0 = m->transform().position().z;
    while (run.engine().time().fixedStepCount < first + 50) run.ctx().Frame();
    // Frames of 1/7 s run about seven steps each and can overshoot 50, so the formula uses the
    // number of steps that really ran.
    float n = static_cast<float>(run.engine().time().fixedStepCount - first);
    EXPECT_NEAR(m->transform().position().z - z0, 0.02f * (40 * n - 0.4f * n * (n + 1) / 2), 0.02f);
  }
}

// Edges of frames that run no physics step (one frame in six at 50 steps under 60 frames)
// must still reach a step, and only one.
TEST(VirtualFingerTest, EachPressAndReleaseReachesExactlyOneStep) {
  fw::testing::TestContext ctx;
  fw::Input* input = fw::AddInput(ctx.engine());
  VirtualFinger finger;
  input->Inject(fw::InputEvent::Touch(fw::InputEventType::TouchDown, 1, {100, 100}));
  ctx.Frame();
  finger.ObserveFrame(ctx.engine());  // a frame without a step
  input->Inject(fw::InputEvent::Touch(fw::InputEventType::TouchUp, 1, {100, 100}));
  ctx.Frame();
  // The press was noted in the earlier frame and the release came in this one. A single sample
  // must report both, and since the finger is already up, it isn't held.
  FingerSample s = finger.SampleStep(ctx.engine());
  EXPECT_TRUE(s.pressed);
  EXPECT_TRUE(s.released);
  EXPECT_FALSE(s.held);
  FingerSample again = finger.SampleStep(ctx.engine());  // a second step in the same frame
  EXPECT_FALSE(again.pressed);
  EXPECT_FALSE(again.released);
  finger.ObserveFrame(ctx.engine());
  ctx.Frame();
  // Observing the frame again after its step must not queue the same edges a second time.
  EXPECT_FALSE(finger.SampleStep(ctx.engine()).pressed);
}

}  // namespace
