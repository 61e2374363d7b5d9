/*
 * Checks the race scene's helper components, from the finish arrow and the booster to trigger
 * volumes and opponent contacts. Components that need little around them are spawned in a bare
 * TestContext with their fields filled by hand. The booster, banner and contact tests run the game
 * scene through GameRun instead, and put a level and a bicycle into a TempAssets folder before
 * building the run. Game time advances only when a test asks for frames or seconds, so the length
 * of a wait is part of the check.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/virtual_camera.h"
#include "game/riding/autoplay_rider.h"
#include "engine/audio/audio_system.h"
#include "engine/render/camera.h"
#include "engine/core/game_object.h"
#include "engine/device/device_setup.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "game/ads/banner_bg_manager.h"
#include "game/frontend/ui_manager.h"
#include "game/race/arrow_pointer.h"
#include "game/race/boosters_manager.h"
#include "game/race/event_trigger.h"
#include "game/race/game_manager.h"
#include "game/race/item_tag.h"
#include "game/race/level_session_manager.h"
#include "game/race/level_visit_camera.h"
#include "game/race/line_speed.h"
#include "game/race/player_other_data.h"
#include "game/race/player_trigger.h"
#include "game/race/pref_keys.h"
#include "game/race/race_session.h"
#include "game/race/rotation_controller.h"
#include "game/riding/forward_character_mover.h"
#include "race_test_support.h"

using race_test::GameOptions;
using race_test::GameRun;
using race_test::TempAssets;

namespace {

// Wraps the heading into -180 to 180 degrees, so an angle stored as 270 compares as -90.
float Yaw(const fw::Transform& t) { return std::remainder(t.eulerAngles().y, 360.0f); }

TEST(ArrowPointerTest, TurnsTowardsTheFinishWithAFixedPitchUnlessStandingOnIt) {
  fw::testing::TestContext ctx;
  auto* arrow = ctx.SpawnWith<ArrowPointer>("Arrow");
  fw::GameObject* finish = ctx.Spawn("Finish Line");
  ctx.Frame();  // its first frame finds no race controller: nothing assigned
  EXPECT_EQ(arrow->finishPoint.Get(), nullptr);
  arrow->player = ctx.Spawn("Bicycle");
  arrow->finishPoint = finish;

  // Seen from the origin, a finish at +X lies at a heading of 90 degrees, which the reversed model
  // turns into -90. The finish is also 3 units up, yet the pitch must stay at -13.8: height does
  // not tilt the arrow.
  finish->transform().SetPosition(glm::vec3(20, 3, 0));  // to the right
  ctx.Seconds(3);
  glm::vec3 e = arrow->transform().eulerAngles();
  EXPECT_NEAR(std::remainder(e.x, 360.0f), -13.8f, 0.05f);
  // The model points along its -Z: its back faces the finish.
  EXPECT_NEAR(Yaw(arrow->transform()), -90.0f, 0.05f);
  EXPECT_NEAR(std::remainder(e.z, 360.0f), 0.0f, 0.05f);

  // Within 0.1 units horizontally the arrow keeps whatever rotation it has.
  glm::quat held = arrow->transform().rotation();
  // The horizontal offset is the square root of 0.07² + 0.07², about 0.099 and just inside the
  // limit. The height of 9 must not count.
  finish->transform().SetPosition(glm::vec3(0.07f, 9, -0.07f));
  ctx.Seconds(1);
  EXPECT_EQ(arrow->transform().rotation(), held);
}

// The object is inactive while player is filled in, so the component already finds the field set
// when it wakes. It then logs its message and leaves finishPoint null.
TEST(ArrowPointerTest, APlayerSetInTheSceneLeavesTheArrowWithoutATarget) {
  fw::testing::TestContext ctx;
  fw::GameObject* go = ctx.Spawn("Arrow");
  go->SetActive(false);
  auto* arrow = go->AddComponent<ArrowPointer>();
  arrow->player = ctx.Spawn("Bicycle");
  go->SetActive(true);
  ctx.Frame();
  EXPECT_TRUE(ctx.log().Contains("Player is not Assigned"));
  EXPECT_EQ(arrow->finishPoint.Get(), nullptr);
}

TEST(LineSpeedTest, EmissionFollowsThePlayersSpeedAndIsZeroAtRest) {
  fw::testing::TestContext ctx;
  auto* mover = ctx.SpawnWith<Dunmere::ForwardCharacterMover>("Player");
  fw::GameObject* linesObject = ctx.Spawn("Lines");
  auto* lines = linesObject->AddComponent<fw::ParticleSystem>();
  lines->rateOverTime = 25;  // whatever the scene authored
  auto* follow = linesObject->AddComponent<LineSpeed>();
  follow->SpeedLines = lines;
  follow->ForwardCharacterMover = mover;
  ctx.Seconds(0.5);
  EXPECT_EQ(lines->rateOverTime, 0.0f);
  EXPECT_EQ(lines->particleCount(), 0u);
  mover->currentSpeed = 33.5f;
  ctx.Frame();
  EXPECT_FLOAT_EQ(lines->rateOverTime, 33.5f);
  EXPECT_FLOAT_EQ(follow->currentSpeed, 33.5f);
}

TEST(BoostersManagerTest, EveryEventCarriesTheLevelOfThePressAndOnlyTheRewardGrants) {
  TempAssets assets;
  assets.Level(1);
  assets.Cycle(1);
  GameOptions o;
  o.prefs = {{std::string(PrefKeys::Level), 7}};
  GameRun run(assets.root(), o);
  run.ctx().Frames(2);
  auto* boosters = run.engine().world().FindObjectOfType<BoostersManager>();
  ASSERT_NE(boosters, nullptr);
  fw::GameObject* button = boosters->sprintBoosterBtn.Get();
  fw::GameObject* vfx = boosters->sprintBoosterLineVfx.Get();
  ASSERT_TRUE(button && vfx);
  // Switched on first, since otherwise the later check that the reward hides the button could pass
  // without anything having happened.
  button->SetActive(true);
  boosters->SprintBooster();
  EXPECT_EQ(run.Count("level_7_boost_rvd_click"), 1);

  // The callbacks are run by hand in place of an ad. Calling both success and failure on one set
  // shows that neither grants the booster.
  auto callbacks = boosters->MakeCallbacks(7);
  run.Set<int>(std::string(PrefKeys::Level), 8);  // the level moving on does not change the events
  callbacks.onViewSuccess();
  callbacks.onViewFail();
  EXPECT_EQ(run.Count("level_7_boost_rvd_showed"), 1);
  EXPECT_EQ(run.Count("level_7_boost_rvd_failed"), 1);
  EXPECT_TRUE(button->activeSelf());  // a failed ad grants nothing
  EXPECT_FALSE(vfx->activeSelf());

  callbacks.onRewardGranted();
  EXPECT_EQ(run.Count("level_7_boost_rvd_received"), 1);
  EXPECT_FALSE(button->activeSelf());
  EXPECT_TRUE(vfx->activeSelf());
  run.ctx().Seconds(1.1);
  EXPECT_NEAR(run.gm()->virtualCamera->lens.fieldOfView, 90.0f, 1e-3f);

  run.gm()->ActivateWinParticles();  // the win puts the booster lines away
  EXPECT_FALSE(vfx->activeSelf());
}

// The gameplay virtual camera is live only during the start sequence; once the player rides,
// the real camera draws with its own lens. A booster taken at either time must widen the
// picture, light the booster lines and be heard.
TEST(BoostersManagerTest, TheBoostIsSeenOnTheCameraThatDrawsAndHeard) {
  // Half a second after the tap the start sequence still holds control back; after 2.5 seconds the
  // player rides. The AllowPlayerControll check confirms that each case begins in the phase it
  // names.
  for (bool duringStart : {true, false}) {
    SCOPED_TRACE(duringStart ? "granted during the start sequence" : "granted while riding");
    TempAssets assets;
    assets.Level(1);
    assets.Cycle(1);
    GameOptions o;
    o.audio = true;
    GameRun run(assets.root(), o);
    run.ctx().Frames(2);
    AutoplayRider::TapToStart();
    run.ctx().Seconds(duringStart ? 0.5 : 2.5);
    EXPECT_EQ(run.gm()->AllowPlayerControll, !duringStart);
    fw::Camera* drawn = fw::Camera::main();
    ASSERT_NE(drawn, nullptr);
    float before = drawn->fieldOfView;
    EXPECT_LT(before, 80.0f);
    auto* audio = run.engine().GetSystem<fw::AudioSystem>();
    ASSERT_NE(audio, nullptr);
    // Drops the sounds played so far, so a Boost clip found later can only come from after this
    // point.
    audio->device().ClearPlayed();

    auto* boosters = run.engine().world().FindObjectOfType<BoostersManager>();
    ASSERT_NE(boosters, nullptr);
    // The button on screen is the front end's, not the game scene's hidden fallback one.
    UIManager* ui = UIManager::instance.Get();
    ASSERT_TRUE(ui && ui->sprintBoosterBtn);
    EXPECT_TRUE(ui->sprintBoosterBtn->activeInHierarchy());
    boosters->GrantBooster();
    EXPECT_FALSE(ui->sprintBoosterBtn->activeInHierarchy()) << "one booster per race: the shown button goes";
    // The early case is now 3.5 seconds past the tap, beyond the 2.5 at which the other was
    // already riding. Both are thus read while riding, and a boost granted during the start must
    // have carried over.
    run.ctx().Seconds(3.0);
    ASSERT_TRUE(run.gm()->AllowPlayerControll);
    EXPECT_EQ(fw::VirtualCamera::Live(), nullptr) << "the player's camera has no live virtual camera";
    EXPECT_NEAR(drawn->fieldOfView, 90.0f, 1e-3f);
    // Element [1][1] of a perspective matrix is 1 / tan(fov / 2), so 90 degrees gives 1, and twice
    // atan(1) gives 90 back. This checks the matrix itself, not just the field.
    EXPECT_NEAR(glm::degrees(2.0f * std::atan(1.0f / drawn->ProjectionMatrix()[1][1])), 90.0f, 1e-2f);
    auto* lines = boosters->sprintBoosterLineVfx->GetComponent<fw::ParticleSystem>();
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->gameObject()->activeInHierarchy());
    // Headless, particles are not simulated (nothing sees them); the lines are playing.
    EXPECT_TRUE(lines->isPlaying());
    bool heard = false;
    for (const auto& r : audio->device().played()) heard |= r.clip.find("Boost") != std::string::npos && r.gain > 0;
    EXPECT_TRUE(heard);
    run.ctx().Seconds(2.0);
    EXPECT_NEAR(drawn->fieldOfView, 90.0f, 1e-3f) << "nothing takes the wider view back during the race";
  }
}

// The test calls nothing on the banner: the scene's own start has to bring the backdrop up within
// two frames. activeInHierarchy would also fail if a parent were hidden.
TEST(BannerBGManagerTest, TheScreenFlowShowsTheBottomBannerBackdropWhenItStarts) {
  TempAssets assets;
  assets.Level(1);
  assets.Cycle(1);
  GameRun run(assets.root());
  BannerBGManager* banner = BannerBGManager::Instance.Get();
  ASSERT_NE(banner, nullptr) << "the game scene has a bottom banner backdrop";
  ASSERT_TRUE(banner->bottombg);
  run.ctx().Frames(2);
  EXPECT_TRUE(banner->bottombg->activeInHierarchy());
}

TEST(LevelVisitCameraTest, ShownOnlyAtTheFirstLoadOnDevicesWithMoreThanTheMinimum) {
  // 3072 MB is the limit itself and does not qualify, 3073 is the first value that does, and 8192
  // is refused only because the session has already started.
  const std::tuple<int, bool, bool> cases[] = {{3072, false, false}, {3073, false, true}, {8192, true, false}};
  for (auto [mb, started, shown] : cases) {
    SCOPED_TRACE(mb);
    fw::testing::TestContext ctx;
    fw::DeviceProfile phone;
    phone.values.systemMemoryMB = mb;
    fw::AddDeviceSystems(ctx.engine(), phone);
    LevelSessionManager::hasLevelStarted = started;
    fw::GameObject* holder = ctx.Spawn("Level Visit");
    // An inactive holder lets the references be filled before the component wakes. The checks
    // follow its activation without a frame in between, so the choice must be made during
    // activation, from the flag set above.
    holder->SetActive(false);
    fw::GameObject* cam = ctx.Spawn("Cam", &holder->transform());
    cam->SetActive(false);
    fw::GameObject* follow = ctx.Spawn("Follow", &holder->transform());
    auto* visit = holder->AddComponent<LevelVisitCamera>();
    visit->LevelEndCam = cam;
    visit->ObjectToFollow = follow;
    holder->SetActive(true);
    EXPECT_EQ(cam->activeSelf(), shown);
    EXPECT_FALSE(follow->activeSelf());
    EXPECT_EQ(LevelVisitCamera::instance.Get(), visit);
    visit->ShowMenuOrLevelVisit();
    EXPECT_FALSE(cam->activeSelf());
    EXPECT_TRUE(LevelSessionManager::hasLevelStarted);
    EXPECT_TRUE(ctx.log().Contains("Show Level After Play:True"));
  }
  // The last case left this static flag true; clearing it keeps later tests in the process from
  // starting as if a level had been played.
  LevelSessionManager::hasLevelStarted = false;
}

// Counts the actions a trigger volume fires.
class TriggerCounter : public fw::Component {
  FW_COMPONENT(TriggerCounter)
 public:
  int entries = 0, exits = 0;
  void Entered() { ++entries; }
  void Left() { ++exits; }
  // The scene document below reaches these methods by the names given here, as text in
  // OnTriggerEvent and OnExitEvent, so a rename has to be made in both places.
  static void Describe(fw::TypeBuilder<TriggerCounter>& t) {
    t.Method("Entered", &TriggerCounter::Entered).Method("Left", &TriggerCounter::Left);
  }
};
FW_REGISTER_COMPONENT(TriggerCounter)

struct EventTriggerCase {
  bool oneTime;
  ItemType visitor;
  int entries;  // after two passes
};

TEST(EventTriggerTest, FiresForItsKindOnlyOncePerLoadWhenAskedSo) {
  const EventTriggerCase cases[] = {
      {true, ItemType::Player, 1}, {false, ItemType::Player, 2}, {false, ItemType::AI, 0}, {false, ItemType::Default, 0}};
  for (const EventTriggerCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.visitor) * 10 + c.oneTime);
    fw::testing::TestContext ctx(fw::testing::TestContextOptions{.physics = true});
    nlohmann::json doc = {{"objects",
                           {{{"id", "counter"}, {"name", "Counter"}, {"components", {{{"type", "TriggerCounter"}}}}},
                            {{"name", "Checkpoint"},
                             {"position", {0, 1, 10}},
                             {"components",
                              {{{"type", "EventTrigger"},
                                {"BoxSize", {6, 3, 2}},
                                {"TriggerOneTimeOnly", c.oneTime},
                                {"TargetToCheck", 3},
                                {"TriggerAudio", true},
                                {"AudioName", "StartConfetti"},
                                {"OnTriggerEvent", {{{"target", "counter"}, {"component", "TriggerCounter"}, {"method", "Entered"}}}},
                                {"OnExitEvent", {{{"target", "counter"}, {"component", "TriggerCounter"}, {"method", "Left"}}}}}}}}}}};
    auto loaded = ctx.Load(doc);
    ASSERT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error());
    auto* counter = ctx.world().FindObjectOfType<TriggerCounter>();
    // The document gives the checkpoint only an EventTrigger, so the box found here must come from
    // that component, sized by its BoxSize.
    auto* box = ctx.world().Find("Checkpoint")->GetComponent<fw::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger());
    EXPECT_EQ(box->size(), glm::vec3(6, 3, 2));

    fw::GameObject* rider = ctx.Spawn("Rider");
    rider->AddComponent<ItemTag>()->type = c.visitor;
    auto* cc = rider->AddComponent<fw::CharacterController>();
    cc->center = glm::vec3(0, 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
      rider->transform().SetPosition(glm::vec3(0, 0.2f, 0));
      ctx.Frames(3);
      // The volume is 2 units deep around z = 10, so it spans 9 to 11. Steps of 0.5 cannot jump
      // over it, and the pass ends at z = 20, well clear, which gives one entry and one exit to
      // count.
      for (int i = 0; i < 40; ++i) {  // 20 units forward through the volume
        cc->Move(glm::vec3(0, 0, 0.5f));
        ctx.Frame();
      }
    }
    EXPECT_EQ(counter->entries, c.entries);
    // A one-time trigger still reports the exit of its single counted pass, so 1 entry goes with 1
    // exit; the repeating one gives 2 and 2.
    EXPECT_EQ(counter->exits, c.oneTime ? std::min(c.entries, 1) : c.entries);
    EXPECT_EQ(ctx.log().Count("StartConfetti Before"), static_cast<size_t>(c.entries));
    EXPECT_EQ(ctx.log().Count("Player Triggerd to  Checkpoint"), static_cast<size_t>(c.entries * 2));
  }
}

TEST(RotationControllerTest, SettlesPitchAndRollOverGroundAndKeepsTheHeading) {
  for (bool overGround : {true, false}) {
    SCOPED_TRACE(overGround);
    fw::testing::TestContext ctx(fw::testing::TestContextOptions{.physics = true});
    fw::GameObject* ground = ctx.Spawn("Ground");
    ground->AddComponent<fw::BoxCollider>()->SetSize(glm::vec3(20, 1, 20));
    ground->transform().SetPosition(glm::vec3(0, -0.5f, 0));
    fw::GameObject* rider = ctx.Spawn("Rider");
    rider->transform().SetPosition(glm::vec3(0, 0.5f, 0));
    rider->transform().SetEulerAngles(glm::vec3(20, 45, 10));
    auto* rc = rider->AddComponent<RotationController>();
    // The ground is there in both cases and only the mask differs: bit 0 includes the ground's
    // layer, while bit 5 alone leaves it out.
    rc->groundLayer = overGround ? fw::LayerMask(1u) : fw::LayerMask(1u << 5);
    glm::quat before = rider->transform().rotation();
    ctx.Seconds(1.5);
    glm::vec3 e = rider->transform().eulerAngles();
    if (overGround) {
      EXPECT_NEAR(std::remainder(e.x, 360.0f), 0.0f, 0.1f);
      EXPECT_NEAR(std::remainder(e.z, 360.0f), 0.0f, 0.1f);
      // The heading is held to 0.001 degrees against 0.1 for the others, because pitch and roll
      // ease towards zero while the heading must not move.
      EXPECT_NEAR(std::remainder(e.y, 360.0f), 45.0f, 1e-3f);
    } else {
      EXPECT_EQ(rider->transform().rotation(), before);
    }
  }
}

TEST(PlayerOtherDataTest, ShowsOneRiderAndOneHandAndSwitchesItsBody) {
  fw::testing::TestContext ctx(fw::testing::TestContextOptions{.physics = true});
  fw::GameObject* bike = ctx.Spawn("Bike");
  auto* body = bike->AddComponent<fw::Rigidbody>();
  auto* data = bike->AddComponent<PlayerOtherData>();
  for (int i = 0; i < 3; ++i) {
    data->bikers.push_back(ctx.Spawn("Skin", &bike->transform()));
    data->Hands.push_back(ctx.Spawn("Hand", &bike->transform()));
  }
  ctx.Frame();
  // The test does not assign rb: the component has to find the Rigidbody on its own object by the
  // first frame.
  EXPECT_EQ(data->rb.Get(), body);
  data->EnableBiker(1);
  data->EnableHand(2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(data->bikers[i]->activeSelf(), i == 1);
    EXPECT_EQ(data->Hands[i]->activeSelf(), i == 2);
  }
  data->EnableBiker(7);  // a saved index that no longer exists: none shown
  for (auto& b : data->bikers) EXPECT_FALSE(b->activeSelf());
  data->StopPlayer();
  EXPECT_TRUE(body->isKinematic());
  data->StartPlayer();
  EXPECT_FALSE(body->isKinematic());
}

// Calls PlayerCollision directly, so the rival needs only an ItemTag. Contacts are counted by
// their log line and opponents by the session's hits.
TEST(PlayerTriggerTest, EveryOpponentContactPopsTheIconAndEachOpponentCountsOneHit) {
  TempAssets assets;
  assets.Level(1);
  assets.Cycle(1);
  GameRun run(assets.root());
  run.ctx().Frames(2);
  fw::GameObject* rival = run.engine().world().CreateObject("Rival");
  auto* tag = rival->AddComponent<ItemTag>();
  tag->type = ItemType::AI;
  auto* trigger = run.mover()->gameObject()->GetComponent<PlayerTrigger>();
  fw::GameObject* icon = run.gm()->smashIcon.Get();
  ASSERT_NE(icon, nullptr);
  trigger->PlayerCollision(tag);
  EXPECT_TRUE(icon->activeSelf());
  EXPECT_EQ(icon->transform().localScale(), glm::vec3(0));
  // The pop starts at scale 0, is full size after 0.4 seconds and back at 0 after 0.9. The icon
  // object stays active afterwards, so its scale, not its active state, hides it.
  run.ctx().Seconds(0.4);
  EXPECT_NEAR(icon->transform().localScale().x, 1.0f, 1e-3f);
  run.ctx().Seconds(0.5);
  EXPECT_NEAR(icon->transform().localScale().x, 0.0f, 1e-3f);
  EXPECT_TRUE(icon->activeSelf());
  // A second contact with the same tag raises the log count to 2 but leaves hits at 1. The null
  // tag after it adds to neither.
  trigger->PlayerCollision(tag);
  trigger->PlayerCollision(nullptr);
  EXPECT_EQ(run.ctx().log().Count("Player Trigger Wiht Enemy"), 2u);
  EXPECT_EQ(RaceSession::Current().hits, 1);
}

}  // namespace
