// A rider who leaves the road is put back on it; one who rides into a wall is bumped, not
// pinned there at full speed. On the first authored level, which has houses by the road.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/spline/spline_computer.h"
#include "engine/ui/image.h"
#include "game/race/game_manager.h"
#include "game/race/level_data.h"
#include "game/race/pref_keys.h"
#include "game/riding/autoplay_rider.h"
#include "game/riding/forward_character_mover.h"
#include "game/riding/road_keeper.h"
#include "../race/race_test_support.h"

using race_test::GameOptions;
using race_test::GameRun;
using race_test::TempAssets;

namespace {

// Brings a game run on level 1 to the point where the player may steer. `assets` is declared
// before `run`, so it is destroyed after the game that was given its folder. The plain pointers
// are borrowed from the run.
struct RoadKeeperTest : ::testing::Test {
  TempAssets assets;
  std::unique_ptr<GameRun> run;
  Dunmere::ForwardCharacterMover* m = nullptr;
  RoadKeeper* keeper = nullptr;
  fw::SplineComputer* track = nullptr;

  void SetUp() override {
    assets.LinkReal("Levels");
    assets.LinkReal("Cycles");
    GameOptions o;
    o.prefs = {{std::string(PrefKeys::Level), 1}};
    run = std::make_unique<GameRun>(assets.root(), o);
    run->ctx().Frames(2);
    AutoplayRider::TapToStart();
    // Control is handed over some time after the tap, so the set-up lets 2.1 s pass and then
    // asserts the flag; without control a held finger would move nothing.
    run->ctx().Seconds(2.1);
    ASSERT_TRUE(run->gm()->AllowPlayerControll);
    m = run->mover();
    keeper = m->gameObject()->GetComponent<RoadKeeper>();
    ASSERT_NE(keeper, nullptr) << "the game scene's player has no road keeper";
    track = run->gm()->levelData->splineComputer.Get();
  }
  // Puts finger 1 down and leaves it down: the rider keeps pressing on through every later frame
  // until a TouchUp with the same id is injected.
  void Hold() {
    run->engine().GetSystem<fw::Input>()->Inject(
        fw::InputEvent::Touch(fw::InputEventType::TouchDown, 1, glm::vec2(640, 200)));
  }
  // The house nearest the road, and the point of the road nearest to it.
  fw::GameObject* HouseByTheRoad(glm::vec3& roadPoint) {
    // Compares the houses by the distance to their own projection on the track. With no matching
    // house the result is null and `roadPoint` stays unset, so callers check the result before
    // using the point.
    fw::GameObject* best = nullptr;
    float bestDistance = INFINITY;
    for (fw::GameObject* go : run->engine().world().AllObjects()) {
      if (go->name.rfind("House", 0) != 0 || !go->GetComponent<fw::BoxCollider>()) continue;
      glm::vec3 on = track->Project(go->transform().position()).position;
      float d = glm::distance(on, go->transform().position());
      if (d < bestDistance) {
        bestDistance = d;
        best = go;
        roadPoint = on;
      }
    }
    return best;
  }
};

// One way of getting into trouble: `place` sets the scene up, and the shared loop in the test then
// rides, waits and checks.
struct PutBackCase {
  const char* what;
  RoadKeeper::Reason expected;  // None: either off the road or stuck will do
  std::function<void(RoadKeeperTest&)> place;
};

TEST_F(RoadKeeperTest, ARiderOffTheRoadIsPutBackOnItFacingAlongTheTrackWithAFade) {
  glm::vec3 roadPoint;
  fw::GameObject* house = HouseByTheRoad(roadPoint);
  ASSERT_NE(house, nullptr) << "no house on level 1";
  const PutBackCase cases[] = {
      {"rides into a house and stays against it", RoadKeeper::Reason::None,
       [&](RoadKeeperTest& t) {
         glm::vec3 to = house->transform().position() - roadPoint;
         // The house's origin may be higher or lower than the road, so the height is dropped and
         // the bicycle faces it level.
         to.y = 0;
         t.m->PlaceAt(roadPoint + glm::vec3(0, 0.1f, 0), glm::normalize(to));
       }},
      {"pinned against a wall across the road", RoadKeeper::Reason::Stuck,
       [](RoadKeeperTest& t) {
         fw::SplineSample at = t.track->Evaluate(t.track->Travel(0.2, 0.0));
         fw::GameObject* wall = t.run->engine().world().CreateObject("Wall");
         // The wall is centred 2 above the track point and is 4 tall, so it starts at track
         // height; at 30 wide it leaves no way round within the lane.
         wall->transform().SetPosition(at.position + at.forward * 12.0f + glm::vec3(0, 2, 0));
         wall->transform().SetForward(at.forward);
         wall->AddComponent<fw::BoxCollider>()->SetSize(glm::vec3(30, 4, 1));
         t.m->PlaceAt(at.position + glm::vec3(0, 0.1f, 0), at.forward);
       }},
      {"out in the fields", RoadKeeper::Reason::OffRoad,
       [](RoadKeeperTest& t) {
         fw::SplineSample at = t.track->Evaluate(0.4);
         // Thirty units to the side and facing further out, so riding on only leads away from the
         // track.
         t.m->PlaceAt(at.position + at.right * 30.0f + glm::vec3(0, 0.1f, 0), at.right);
       }},
      {"fallen under the world", RoadKeeper::Reason::Fell,
       [](RoadKeeperTest& t) {
         fw::SplineSample at = t.track->Evaluate(0.6);
         t.m->PlaceAt(at.position - glm::vec3(0, 12, 0), at.forward);
       }},
  };
  for (const PutBackCase& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one run and its counters keep growing, so each case compares with the values
    // from before it was placed.
    const int before = keeper->recoveries();
    const int bumpsBefore = m->bumps();
    c.place(*this);
    Hold();
    float fastestPinned = 0, darkest = 0;
    glm::vec3 left = m->transform().position();
    // At 60 frames a second 60 * 8 is 480 frames, or 8 s. The loop ends in the frame that counts
    // the recovery, so the checks below see the bicycle as it was just put back.
    for (int frame = 0; frame < 60 * 8 && keeper->recoveries() == before; ++frame) {
      run->ctx().Frame();
      // Remembers the last place ridden to under the rider's own power; it stops following once a
      // recovery begins, or the put-back position would replace it.
      if (!keeper->recovering()) left = m->transform().position();
      if (m->wallFacing() > 0.5f) fastestPinned = std::max(fastestPinned, m->CurrentSpeed());
      // The fade image may not exist yet, and an inactive one covers nothing whatever its alpha,
      // so only an active image counts towards the darkest value.
      if (fw::ui::Image* fade = keeper->fade.Get())
        if (fade->gameObject()->activeInHierarchy()) darkest = std::max(darkest, fade->color.a);
    }
    ASSERT_EQ(keeper->recoveries(), before + 1) << "not put back within 8 s";
    if (c.expected != RoadKeeper::Reason::None) EXPECT_EQ(keeper->lastReason(), c.expected);
    else EXPECT_NE(keeper->lastReason(), RoadKeeper::Reason::Fell);
    EXPECT_GT(darkest, 0.95f) << "the screen went dark before the bicycle moved";

    // On the road's centre line, at rest, facing along the track, and not ahead of where the
    // rider left the road.
    glm::vec3 p = m->transform().position();
    fw::SplineSample on = track->Project(p);
    // Only the horizontal distance is measured, since the bicycle may stand slightly above the
    // centre line.
    EXPECT_LT(glm::length(glm::vec2(p.x - on.position.x, p.z - on.position.z)), 0.3f);
    glm::vec3 f = m->transform().forward();
    // Both directions are flattened first so that a slope does not count as turning; a dot product
    // of 0.99 allows about 8 degrees.
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(f.x, 0, f.z)), glm::normalize(glm::vec3(on.forward.x, 0, on.forward.z))),
              0.99f);
    // The finger is still down here, yet the put-back bicycle must be standing.
    EXPECT_EQ(m->CurrentSpeed(), 0.0f);
    // Both positions are compared as fractions of the track, with a little slack for the
    // projection; a recovery must not gain the rider any ground.
    EXPECT_LE(on.percent, track->Project(left).percent + 1e-4);

    // Only the house and wall cases have something solid placed in the way, so only they are held
    // to the bump count and the pinned speed.
    if (c.expected != RoadKeeper::Reason::OffRoad && c.expected != RoadKeeper::Reason::Fell) {
      EXPECT_GT(m->bumps(), bumpsBefore) << "riding into it is a bump";
      EXPECT_LT(fastestPinned, 12.0f) << "pressed against the wall, the speed stays down";
    }
    run->ctx().Seconds(0.5);
    ASSERT_FALSE(keeper->recovering());
    EXPECT_FALSE(keeper->fade->gameObject()->activeInHierarchy()) << "the screen is clear again";
    // Lifts the finger so that the next case's Hold() is a fresh press and not a second TouchDown
    // of a finger already down.
    run->engine().GetSystem<fw::Input>()->Inject(
        fw::InputEvent::Touch(fw::InputEventType::TouchUp, 1, glm::vec2(640, 200)));
    run->ctx().Frames(2);
  }
}

// A head-on hit at speed: most of the speed goes, the hit sound plays, the camera shakes and
// settles where it was.
TEST_F(RoadKeeperTest, RidingIntoAWallIsABump) {
  fw::SplineSample at = track->Evaluate(0.3);
  fw::GameObject* wall = run->engine().world().CreateObject("Wall");
  wall->transform().SetPosition(at.position + at.forward * 60.0f + glm::vec3(0, 2, 0));
  wall->transform().SetForward(at.forward);
  wall->AddComponent<fw::BoxCollider>()->SetSize(glm::vec3(30, 4, 1));
  m->PlaceAt(at.position + glm::vec3(0, 0.1f, 0), at.forward);
  // Set directly, so the hit is fast without a long run-up; the wall is 60 units ahead.
  m->currentSpeed = 40;  // coming in fast
  Hold();
  fw::Camera* cam = fw::Camera::main();
  ASSERT_NE(cam, nullptr);
  const glm::vec3 rest = cam->transform().localPosition();
  float shaken = 0, before = 0;
  // `before` keeps the speed from just ahead of the frame that counts the bump. The limit on
  // engine time ends the loop if the wall is never hit.
  while (m->bumps() == 0 && run->engine().time().time < 30) {
    before = m->CurrentSpeed();
    run->ctx().Frame();
  }
  ASSERT_EQ(m->bumps(), 1);
  EXPECT_GT(before, 35.0f);
  EXPECT_LT(m->CurrentSpeed(), 5.0f);
  EXPECT_TRUE(run->ctx().log().Contains("Hit Play Outside switch")) << "the audio manager's hit sound";
  // Takes the largest offset over 12 frames, because a shake can pass through its rest position in
  // any single frame.
  for (int frame = 0; frame < 12; ++frame) {
    run->ctx().Frame();
    shaken = std::max(shaken, glm::distance(cam->transform().localPosition(), rest));
  }
  EXPECT_GT(shaken, 0.01f);
  run->ctx().Seconds(0.5);
  // Only x and y are compared; the local z is left out of the check.
  EXPECT_LT(glm::distance(glm::vec2(cam->transform().localPosition()), glm::vec2(rest)), 1e-4f);
  EXPECT_EQ(m->bumps(), 1) << "pressed on against the wall, no new bump";
  EXPECT_LT(m->CurrentSpeed(), 1.0f) << "the needle shows the bicycle standing";
}

}  // namespace
