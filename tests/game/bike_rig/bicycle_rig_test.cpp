// The shipped rig ridden with the keys a player presses, in a headless world.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/assets/asset_store.h"
#include "engine/core/world.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/material.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/render/mesh_renderer.h"
#include "game/bike_rig/procedural_ik_handler.h"
#include "game/bike_rig/ride_ghost.h"
#include "game/bike_rig/mobile_button_handler.h"
#include "game/bike_rig/rig_controls.h"
#include "game/bike_rig/touch_input.h"
#include "game/race/pref_keys.h"
#include "rig_test_support.h"
#include "support/temp_cleanup.h"

namespace {

using rig_test::Key;

// Depth-first search that includes the root and returns the first match, or null when the name is
// nowhere below it.
fw::GameObject* Named(fw::GameObject* root, const std::string& name) {
  if (root->name == name) return root;
  for (fw::Transform* child : root->transform().children())
    if (fw::GameObject* found = Named(child->gameObject(), name)) return found;
  return nullptr;
}

// A ridden rig on flat ground with its readings in signed degrees. Recording tests pass 0 settle
// frames, because a ride is recorded and played back from the very first frame.
struct Ride {
  explicit Ride(int settleFrames = 2) {
    rig_test::Ground(ctx);
    c = rig_test::SpawnRig(ctx);
    ctx.Frames(settleFrames);
  }
  glm::vec3 pos() const { return c->transform().position(); }
  // The signed form puts tilts to the two sides on either side of zero, so abs() measures both
  // alike.
  float roll() const { return BicycleController::SignedAngle(c->transform().eulerAngles().z); }
  float heading() const { return BicycleController::SignedAngle(c->transform().eulerAngles().y); }
  /// Rides on for `frames` frames and answers the largest roll it saw, in degrees either way.
  float WorstRollOver(int frames) {
    float worst = 0;
    for (int i = 0; i < frames; ++i) {
      ctx.Frame();
      worst = std::max(worst, std::abs(roll()));
    }
    return worst;
  }
  fw::testing::TestContext ctx{rig_test::Systems()};
  BicycleController* c = nullptr;
};

// First three seconds without input, then eight with the pedal key held. The roll is checked over
// the whole ride, not just at the end, so a wobble that recovers still counts.
TEST(BicycleRig, StandsStillAtRestAndRidesStraightWhenPushed) {
  Ride r;
  ASSERT_NE(r.c, nullptr);
  ASSERT_TRUE(r.c->usable());
  const glm::vec3 start = r.pos();
  r.ctx.Seconds(3);
  EXPECT_LT(glm::distance(r.pos(), start), 0.02f) << "at rest it neither rolls nor sinks";
  EXPECT_LT(std::abs(r.roll()), 2.0f) << "and stays upright on its own";
  Key(r.ctx, SDL_SCANCODE_UP, true);
  const float worstRoll = r.WorstRollOver(8 * 60);
  const glm::vec3 end = r.pos();
  EXPECT_GT(end.z - start.z, 40.0f) << "it got going";
  EXPECT_LT(std::abs(end.x - start.x), 1.5f) << "on a straight line";
  EXPECT_LT(worstRoll, 5.0f);
  EXPECT_NEAR(r.c->speed(), r.c->topSpeed * r.c->relaxedSpeed, 0.5f) << "held at the relaxed top speed";
  EXPECT_FALSE(r.c->isAirborne);
}

// Let go at walking pace with nobody on the pedals, it coasts to a stop whichever way it rolls.
TEST(BicycleRig, CoastingWithNoInputOnlyEverSlowsDown) {
  // Rolling backwards is tried as well, since a drag applied with a fixed direction would speed
  // the bicycle up that way.
  for (float along : {1.0f, -1.0f}) {
    SCOPED_TRACE(along > 0 ? "forwards" : "backwards");
    Ride r(30);
    ASSERT_TRUE(r.c->usable());
    const glm::vec3 v(0, 0, along);
    // The frame and both wheels get the same velocity, so the joints have nothing to pull
    // straight. The wheels' spin is speed over radius: 1 / 0.4 is 2.5 radians per second.
    for (fw::Rigidbody* b : {r.c->rb.Get(), r.c->fWheelRb.Get(), r.c->rWheelRb.Get()}) b->SetVelocity(v);
    // The wheels roll with the ground: no slip to start from.
    for (fw::Rigidbody* b : {r.c->fWheelRb.Get(), r.c->rWheelRb.Get()}) b->SetAngularVelocity({along / 0.4f, 0, 0});
    r.ctx.Frames(1);
    const float start = r.c->speed();
    float fastest = 0;
    for (int i = 0; i < 8 * 60; ++i) {
      r.ctx.Frame();
      // The first 30 frames are left out of the maximum, so a brief jolt after the sudden push
      // does not decide the result.
      if (i >= 30) fastest = std::max(fastest, r.c->speed());
    }
    EXPECT_GT(start, 0.8f);
    EXPECT_LT(fastest, start) << "no speed from nowhere";
    EXPECT_LT(r.c->speed(), 0.8f * start);
  }
}

TEST(BicycleRig, SteersTheWayTheKeySaysAndLeansIntoTheTurn) {
  struct Case {
    SDL_Scancode key;
    float side;  // +1 right, -1 left
  };
  // Both directions share one set of checks: multiplying by the side turns a left turn's negative
  // heading positive.
  for (const Case& k : {Case{SDL_SCANCODE_RIGHT, 1}, Case{SDL_SCANCODE_LEFT, -1}}) {
    Ride r;
    Key(r.ctx, SDL_SCANCODE_UP, true);
    r.ctx.Seconds(3);
    Key(r.ctx, k.key, true);
    float lean = 0;
    for (int i = 0; i < 60; ++i) {
      r.ctx.Frame();
      // Summed over the second, so the overall lean decides and not the roll in a single frame.
      lean += r.roll();
    }
    EXPECT_GT(r.heading() * k.side, 20.0f) << "turned " << r.heading();
    // A positive roll tips the frame's top to the left: a right turn leans right.
    EXPECT_LT(lean * k.side, 0.0f);
    EXPECT_FALSE(r.c->gameObject()->GetComponent<BicycleStatus>()->dislodged);
  }
}

// A steering key let go is a turn that ends: the bicycle comes back upright and holds its new
// heading, whether the key was tapped or held a while.
TEST(BicycleRig, ATurnEndsWhenTheKeyIsLetGo) {
  // From a tap of 3 frames to half a second, because a short and a long turn leave the bicycle
  // with different amounts of lean to undo.
  for (int heldFrames : {3, 12, 30}) {
    SCOPED_TRACE(testing::Message() << "held " << heldFrames << " frames");
    Ride r;
    Key(r.ctx, SDL_SCANCODE_UP, true);
    r.ctx.Seconds(3);
    const float before = r.heading();
    Key(r.ctx, SDL_SCANCODE_RIGHT, true);
    r.ctx.Frames(heldFrames);
    Key(r.ctx, SDL_SCANCODE_RIGHT, false);
    // One second to come upright; the heading read after it is the one that must then hold for
    // three more.
    r.ctx.Seconds(1);
    const float settled = r.heading();
    EXPECT_GT(settled - before, 0.2f) << "the tap turned it right";
    const float worstRoll = r.WorstRollOver(3 * 60);
    EXPECT_LT(std::abs(r.heading() - settled), 1.0f) << "and the turn stopped";
    EXPECT_LT(worstRoll, 1.0f) << "upright again";
    EXPECT_FALSE(r.c->gameObject()->GetComponent<BicycleStatus>()->dislodged);
  }
}

// Flat out down a straight, the sprint's sway does not walk the bicycle off its line.
TEST(BicycleRig, ASprintHoldsItsLine) {
  Ride r;
  Key(r.ctx, SDL_SCANCODE_UP, true);
  Key(r.ctx, SDL_SCANCODE_LSHIFT, true);
  r.ctx.Seconds(3);
  const float heading = r.heading();
  const float worstRoll = r.WorstRollOver(4 * 60);
  EXPECT_GT(r.c->speed(), 12.0f);
  // The difference is folded again, since subtracting two signed headings can leave the range of
  // half a turn either way.
  EXPECT_LT(std::abs(BicycleController::SignedAngle(r.heading() - heading)), 10.0f) << "rides on along its line";
  EXPECT_LT(worstRoll, 6.0f) << "upright";
}

TEST(BicycleRig, AHeldWheelieLiftsTheFrontWheelAndHoldsIt) {
  Ride r;
  Key(r.ctx, SDL_SCANCODE_UP, true);
  r.ctx.Seconds(2);
  Key(r.ctx, SDL_SCANCODE_LCTRL, true);
  // A second for the wheel to rise before the lowest clearance is tracked; measured from the key
  // press, the minimum would still be on the ground.
  r.ctx.Seconds(1);
  // Starts far above any clearance the wheel can reach, so the first frame replaces it.
  float lowest = 10;
  for (int i = 0; i < 60; ++i) {
    r.ctx.Frame();
    lowest = std::min(lowest, rig_test::GroundClearance(*r.c->fPhysicsWheel.Get()));
  }
  EXPECT_GT(lowest, 0.08f) << "the front wheel stays up while the wheelie is held";
  EXPECT_LT(rig_test::GroundClearance(*r.c->rPhysicsWheel.Get()), 0.03f) << "on the rear wheel";
  Key(r.ctx, SDL_SCANCODE_LCTRL, false);
  r.ctx.Seconds(1.5);
  EXPECT_LT(rig_test::GroundClearance(*r.c->fPhysicsWheel.Get()), 0.03f) << "and comes down when let go";
  EXPECT_FALSE(r.c->gameObject()->GetComponent<BicycleStatus>()->dislodged);
}

// Holding the key prepares the hop and letting go launches it, so the measuring starts after the
// release.
TEST(BicycleRig, AHopLiftsBothWheelsAboutHalfAMetre) {
  Ride r;
  Key(r.ctx, SDL_SCANCODE_UP, true);
  r.ctx.Seconds(2);
  Key(r.ctx, SDL_SCANCODE_SPACE, true);
  r.ctx.Seconds(0.4);
  Key(r.ctx, SDL_SCANCODE_SPACE, false);
  float highest = 0;
  bool airborne = false;
  for (int i = 0; i < 90; ++i) {
    r.ctx.Frame();
    // Takes the lower wheel in each frame and keeps the best frame. Both wheels therefore have to
    // be up at the same moment; a wheelie followed by a kick of the rear wheel would not count.
    highest = std::max(highest, std::min(rig_test::GroundClearance(*r.c->fPhysicsWheel.Get()),
                                         rig_test::GroundClearance(*r.c->rPhysicsWheel.Get())));
    airborne = airborne || r.c->isAirborne;
  }
  EXPECT_TRUE(airborne);
  EXPECT_GT(highest, 0.35f);
  EXPECT_LT(highest, 0.7f);
  EXPECT_FALSE(r.c->isAirborne) << "landed";
  EXPECT_FALSE(r.c->gameObject()->GetComponent<BicycleStatus>()->dislodged) << "a hop's landing is no crash";
}

TEST(BicycleRig, RidingIntoAWallThrowsTheRiderOffAndTheBicycleEndsParkedOnItsStand) {
  Ride r;
  fw::GameObject* wall = rig_test::Ground(r.ctx, {0, 1, 45}, {10, 2, 1});
  wall->name = "Wall";
  Key(r.ctx, SDL_SCANCODE_UP, true);
  Key(r.ctx, SDL_SCANCODE_LSHIFT, true);
  auto* status = r.c->gameObject()->GetComponent<BicycleStatus>();
  // Rides until the crash or for ten seconds at most; the assertion after it reports the speed and
  // place if the rider never came off.
  for (int i = 0; i < 10 * 60 && !status->dislodged; ++i) r.ctx.Frame();
  ASSERT_TRUE(status->dislodged) << "speed " << r.c->speed() << " at z " << r.pos().z;
  // The rag-doll is looked for one frame after the crash is flagged.
  r.ctx.Frame();
  ASSERT_NE(status->instantiatedRagdoll.Get(), nullptr);
  EXPECT_FALSE(status->rider->activeSelf()) << "the rag-doll stands in for the rider";
  EXPECT_FALSE(r.c->enabled());
  r.ctx.Seconds(3);
  EXPECT_TRUE(status->parked());
  // On its stand the bicycle leans five degrees, to either side.
  EXPECT_NEAR(std::abs(r.roll()), 5.0f, 0.01f);
  const glm::vec3 parkedAt = r.pos();
  // Another second with the keys still held must not move it.
  r.ctx.Seconds(1);
  EXPECT_LT(glm::distance(parkedAt, r.pos()), 1e-4f) << "frozen on its stand";
}

// The thrown rider is the one the player was looking at: the worn skin's doll, in that skin's
// palette, where the rider was. A skin whose doll cannot be read throws the prefab's own.
TEST(BicycleRig, ACrashThrowsTheWornSkinsRagdollAndAMissingOneThrowsThePrefabs) {
  // The first row has a doll for the worn skin. The second points at a prefix with no doll, so the
  // prefab's own is thrown instead and the log says so once.
  struct Case {
    const char* ragdollPrefix;
    const char* material;
    bool warned;
  };
  const Case cases[] = {{"Rig/Ragdoll", "Rider_3", false}, {"Rig/NoSuchDoll", "Rider_1", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ragdollPrefix);
    fw::testing::TestContext ctx{rig_test::Systems()};
    // Skin 3 is stored before the rig is made, so the loadout reads it when it starts. Together
    // with the prefix it names the doll, as in Rig/NoSuchDoll3.
    ASSERT_TRUE(ctx.engine().prefs().SetInt(PrefKeys::SelectedSkin, 3).ok());
    rig_test::Ground(ctx);
    auto doc = ctx.engine().assets().LoadJson("Rig/BicycleRig");
    ASSERT_TRUE(doc);
    // A copy, so that changing the prefix does not alter the document the asset store gave out.
    nlohmann::json rig = *doc.value();
    for (auto& c : rig["children"][0]["components"])
      if (c["type"] == "RigLoadout") c["ragdollPrefix"] = k.ragdollPrefix;
    auto spawned = ctx.engine().scenes().loader().Instantiate(rig, "Rig/BicycleRig");
    ASSERT_TRUE(spawned);
    auto* status = spawned.value()->GetComponentsInChildren<BicycleStatus>(true).at(0);
    ctx.Frames(2);
    // Counted before the crash: the missing doll must be reported as the rig loads, not when it is
    // needed.
    EXPECT_EQ(ctx.log().Count("rag-doll Rig/NoSuchDoll3"), k.warned ? 1u : 0u);

    // The hips' position is taken before the contact, because the rider is switched off once the
    // doll stands in.
    const glm::vec3 hips = Named(status->rider.Get(), "Hips")->transform().position();
    // Just over the threshold is enough to throw the rider, with no wall or speed involved.
    status->Contact(status->impactThreshold + 1);
    ctx.Frame();
    fw::GameObject* doll = status->instantiatedRagdoll.Get();
    ASSERT_NE(doll, nullptr);
    auto parts = doll->GetComponentsInChildren<fw::MeshRenderer>(true);
    ASSERT_FALSE(parts.empty());
    // Gathers the parts in the wrong palette into one string, so a failure lists each by name with
    // the material it has.
    std::string others;
    for (auto* m : parts)
      if (m->EffectiveMaterial().name.find(k.material) == std::string::npos)
        others += " " + m->gameObject()->name + ":" + m->EffectiveMaterial().name;
    EXPECT_EQ(others, "") << "parts not in " << k.material;
    fw::Transform* torso = doll->transform().Find("Torso");
    ASSERT_NE(torso, nullptr);
    EXPECT_LT(glm::distance(torso->position(), hips), 0.5f) << "the doll starts where the rider was";
  }
}

// Ridden off the edge of the ground, the bicycle does not fall for ever: it comes back where it
// started, upright, rider on, and rides again.
TEST(BicycleRig, RiddenOffTheEdgeOfTheWorldItComesBackToItsStart) {
  fw::testing::TestContext ctx(rig_test::Systems());
  // A slab ten metres square with its top at height 0, so the edge is about five metres ahead of
  // the start.
  rig_test::Ground(ctx, {0, -0.5f, 0}, {10, 1, 10});
  BicycleController* c = rig_test::SpawnRig(ctx);
  ctx.Frames(2);
  const glm::vec3 start = c->transform().position();
  Key(ctx, SDL_SCANCODE_UP, true);
  bool fell = false;
  for (int i = 0; i < 8 * 60 && !ctx.log().Contains("fell out of the world"); ++i) {
    ctx.Frame();
    // Remembered across frames, because by the time the message is logged the bicycle may already
    // be back at its start.
    fell = fell || c->transform().position().y < start.y - 1;
  }
  ASSERT_TRUE(fell && ctx.log().Contains("fell out of the world"));
  EXPECT_LT(glm::distance(c->transform().position(), start), 0.5f);
  // The key is let go so the bicycle can be seen standing still before it is asked to ride again.
  Key(ctx, SDL_SCANCODE_UP, false);
  ctx.Seconds(1);
  EXPECT_LT(glm::distance(c->transform().position(), start), 0.5f) << "standing at the start";
  EXPECT_LT(std::abs(BicycleController::SignedAngle(c->transform().eulerAngles().z)), 2.0f);
  EXPECT_FALSE(c->gameObject()->GetComponent<BicycleStatus>()->dislodged);
  Key(ctx, SDL_SCANCODE_UP, true);
  ctx.Seconds(1);
  EXPECT_GT(c->speed(), 2.0f) << "and rides again";
}

// The same kind of wall as in the crash test, but close and met while coasting, so the contact
// stays under the threshold.
TEST(BicycleRig, SlowContactsDoNotThrowTheRider) {
  Ride r;
  rig_test::Ground(r.ctx, {0, 1, 12}, {10, 2, 1});
  Key(r.ctx, SDL_SCANCODE_UP, true);
  r.ctx.Seconds(1.8);
  Key(r.ctx, SDL_SCANCODE_UP, false);
  float furthest = 0;
  for (int i = 0; i < 4 * 60; ++i) {
    r.ctx.Frame();
    furthest = std::max(furthest, r.pos().z);
  }
  // Without this the test would also pass if the bicycle stopped short and touched nothing. The
  // position is the bicycle's own, and its front wheel reaches further.
  EXPECT_GT(furthest, 10.0f) << "it reached the wall";
  EXPECT_FALSE(r.c->gameObject()->GetComponent<BicycleStatus>()->dislodged);
}

// Playback feeds the recorded input back through the physics, so the end point may differ a
// little; 1.5 metres is the slack allowed.
TEST(BicycleRig, ARecordedRidePlayedBackEndsWhereItWasRecorded) {
  WayPointSystem ride;
  glm::vec3 recordedEnd;
  {
    Ride r(0);  // the shipped rig records from its first frame
    ASSERT_EQ(r.c->wayPointSystem.recordingState, RecordingState::Record);
    Key(r.ctx, SDL_SCANCODE_UP, true);
    r.ctx.Seconds(2);
    Key(r.ctx, SDL_SCANCODE_RIGHT, true);
    r.ctx.Seconds(1);
    Key(r.ctx, SDL_SCANCODE_RIGHT, false);
    // A short hold: a longer one lifts the front wheel past the airborne line just as it is
    // let go, and whether that hop happens turns on a centimetre the playback need not match.
    Key(r.ctx, SDL_SCANCODE_SPACE, true);
    r.ctx.Seconds(0.2);
    Key(r.ctx, SDL_SCANCODE_SPACE, false);
    r.ctx.Seconds(2);
    // Copied out, because the rig that holds it is destroyed at the end of this block.
    ride = r.c->wayPointSystem;
    ASSERT_GT(ride.sampleCount(), 100u);
    recordedEnd = ride.bicyclePositionTransform.back();
  }
  Ride p(0);
  p.c->StartPlayback(ride);
  // The last sample feeds no input, so the ride's input ends one sample early. With 121 samples of
  // 2 frames each that is frame 240.
  const uint64_t lastFed = (ride.sampleCount() - 1) * static_cast<uint64_t>(ride.frameIncrement);
  for (int i = 0; i < 20 * 60 && p.c->inputFrames() < lastFed; ++i) p.ctx.Frame();
  EXPECT_LT(glm::distance(p.pos(), recordedEnd), 1.5f) << "where the ride's input ends";
  // Guards against a recording and a playback that agree because neither went anywhere.
  EXPECT_GT(glm::distance(p.pos(), glm::vec3(0)), 10.0f) << "it did ride";
}

// The hop's release lasts one frame, and a ride keeps one sample every few frames: the release
// must reach the ride whichever frame it falls on, and play back as one hop, not one a frame.
TEST(BicycleRig, AHopInARecordedRidePlaysBackAsOneHopOfTheSameHeight) {
  // Moving the release by one frame changes where it falls between two samples, which is where a
  // one-frame event could be lost.
  for (int extraFrames : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "released " << extraFrames << " frame(s) later");
    WayPointSystem ride;
    float recordedTop = 0;
    // Rides the given number of frames and returns the greatest height seen.
    auto top = [](Ride& r, int frames) {
      float highest = 0;
      for (int i = 0; i < frames; ++i) {
        r.ctx.Frame();
        highest = std::max(highest, r.pos().y);
      }
      return highest;
    };
    {
      Ride r(0);
      Key(r.ctx, SDL_SCANCODE_UP, true);
      r.ctx.Seconds(1);
      Key(r.ctx, SDL_SCANCODE_SPACE, true);
      r.ctx.Frames(18 + extraFrames);
      Key(r.ctx, SDL_SCANCODE_SPACE, false);
      recordedTop = top(r, 60);
      ride = r.c->wayPointSystem;
    }
    Ride p(0);
    const float rest = p.pos().y;
    p.c->StartPlayback(ride);
    // Stops four frames before the recorded length, so the comparison stays within the input the
    // ride contains.
    const float playedTop = top(p, static_cast<int>(ride.sampleCount()) * ride.frameIncrement - 4);
    EXPECT_GT(recordedTop - rest, 0.25f) << "the recorded ride hops";
    // A lost release would leave the playback low, and one repeated over several frames would send
    // it too high; both fall outside the 0.1 m.
    EXPECT_NEAR(playedTop, recordedTop, 0.1f) << "and so does its playback, as high";
  }
}

}  // namespace

namespace {

// Saves a ride from one world, then loads it as a ghost in a second one. The ghost must follow the
// recording without becoming the player's bicycle, pushing it or throwing a rider.
TEST(RideGhost, ARecordedRideComesBackAsAGhostBesideThePlayerAndABadOneAsNoGhost) {
  const auto dir = fw::testing::TestScratchDir();
  const std::string path = (dir / "ride.json").string();
  WayPointSystem ride;
  {
    Ride r;
    r.c->wayPointSystem.recordingState = RecordingState::Record;
    Key(r.ctx, SDL_SCANCODE_UP, true);
    r.ctx.Seconds(3);
    ASSERT_TRUE(r.c->wayPointSystem.Save(path));
    ride = r.c->wayPointSystem;
  }
  Ride r;
  RideGhost* spawner = r.c->gameObject()->GetComponent<RideGhost>();
  ASSERT_NE(spawner, nullptr);
  ASSERT_TRUE(spawner->SpawnFrom(path));
  BicycleController* ghost = spawner->ghost();
  ASSERT_NE(ghost, nullptr);
  // The ghost is a BicycleController too, so spawning it must not take over the shared instance.
  EXPECT_EQ(BicycleController::instance.Get(), r.c) << "the player's bicycle stays the one";
  EXPECT_EQ(ghost->gameObject()->layer(), RideGhost::kGhostLayer);
  r.ctx.Seconds(3);
  // Only the sideways part of the offset moves the expected end point.
  const glm::vec3 end = ride.bicyclePositionTransform.back() + glm::vec3(spawner->offset.x, 0, 0);
  EXPECT_LT(glm::distance(ghost->transform().position(), end), 1.5f) << "rides the recording, offset to the side";
  EXPECT_LT(glm::length(r.pos() - glm::vec3(0, 0.4f, 0)), 0.1f) << "the player's bicycle was not pushed";
  for (auto* m : ghost->gameObject()->GetComponentsInChildren<fw::MeshRenderer>(true))
    EXPECT_TRUE(m->material && m->material->transparent);
  auto* ghostStatus = ghost->gameObject()->GetComponent<BicycleStatus>();
  ASSERT_NE(ghostStatus, nullptr);
  // A contact that would throw the player's rider must leave the ghost without a rag-doll.
  ghostStatus->Contact(ghostStatus->impactThreshold + 1);
  r.ctx.Frames(2);
  EXPECT_EQ(ghostStatus->instantiatedRagdoll.Get(), nullptr) << "nobody rides the ghost, nobody is thrown";

  // Three kinds of bad file: empty, JSON cut off before its closing brace, and well-formed JSON
  // whose lists differ in length, with one movement but no positions.
  const std::string cases[] = {"", "{\"frameIncrement\":2,\"positions\":[[0,0,0]]", "{\"frameIncrement\":2,\"positions\":[],"
                               "\"rotations\":[],\"movements\":[[0,1]],\"sprints\":[],\"hops\":[]}"};
  // The text is written in a block of its own, so the stream is flushed and closed before
  // SpawnFrom reads the path.
  for (const std::string& text : cases) {
    { std::ofstream(path, std::ios::trunc) << text; }
    Ride bad;
    RideGhost* s = bad.c->gameObject()->GetComponent<RideGhost>();
    EXPECT_FALSE(s->SpawnFrom(path)) << text;
    EXPECT_EQ(s->ghost(), nullptr);
    EXPECT_TRUE(bad.ctx.log().Contains("no ghost")) << text;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Measures the distance from foot bone to pedal on each frame of a full crank turn, so a pose that
// fits at one angle but drifts at another is caught.
TEST(ProceduralIKHandler, EachFootStaysOnItsPedalOverACrankTurn) {
  Ride r;
  fw::GameObject* rig = r.c->gameObject();
  auto* handler = rig->GetComponentsInChildren<ProceduralIKHandler>(true).front();
  ASSERT_TRUE(handler->enabled()) << "the rider found its bicycle and constraints";
  struct Foot {
    const char* bone;
    fw::GameObject* pedal;
  };
  const Foot feet[] = {{"Foot L", r.c->cycleGeometry.lPedal.Get()}, {"Foot R", r.c->cycleGeometry.rPedal.Get()}};
  Key(r.ctx, SDL_SCANCODE_UP, true);
  float turned = 0, last = r.c->crankSpeed, worst = 0;
  for (int i = 0; i < 20 * 60 && turned < 360; ++i) {
    r.ctx.Frame();
    // The crank angle wraps, so the difference is brought back to 0-360: from 350 to 10 is -340 +
    // 360, a step of 20.
    turned += std::fmod(r.c->crankSpeed - last + 360.0f, 360.0f);
    last = r.c->crankSpeed;
    for (const Foot& f : feet) {
      fw::GameObject* bone = Named(rig, f.bone);
      ASSERT_NE(bone, nullptr) << f.bone;
      worst = std::max(worst, glm::distance(bone->transform().position(), f.pedal->transform().position()));
    }
  }
  // Needed for the check after it to mean anything: with a still crank the feet would stay put
  // anyway.
  EXPECT_GE(turned, 360.0f) << "the crank went round";
  EXPECT_LT(worst, 0.03f);
}

TEST(ProceduralIKHandler, AHopReleasedOnTheGroundPullsTheBodyUpThenLetsGo) {
  Ride r;
  auto* h = r.c->gameObject()->GetComponentsInChildren<ProceduralIKHandler>(true).front();
  // Switched off so that the component's own updates do not change the weight between the direct
  // calls.
  h->SetEnabled(false);
  const float dt = 0.02f;
  h->HopPull(true, dt);
  EXPECT_FLOAT_EQ(h->bunnyHopCounterWeight, 7 * dt);
  for (int i = 0; i < 6; ++i) h->HopPull(false, dt);  // the pull goes on while the delay runs out (1 / 7 s)
  // Seven calls at 7 * 0.02 each make 0.98; the eighth would pass 1 and is held there. Ten more at
  // 1.2 * 0.02 bring it down to 0.76.
  EXPECT_NEAR(h->bunnyHopCounterWeight, 7 * 7 * dt, 1e-4f);
  h->HopPull(false, dt);
  EXPECT_FLOAT_EQ(h->bunnyHopCounterWeight, 1.0f) << "held at full pull";
  for (int i = 0; i < 10; ++i) h->HopPull(false, dt);
  EXPECT_NEAR(h->bunnyHopCounterWeight, 1 - 10 * 1.2f * dt, 1e-4f) << "then it lets go slowly";
}

}  // namespace

namespace {

// Runs the same short ride with the steering buttons and with the drag surface, and checks that
// switching modes shows one control and hides the other.
TEST(RigControls, TheScreenRidesTheBicycleByButtonsAndByDragging) {
  for (bool drag : {false, true}) {
    fw::testing::TestContext ctx(rig_test::Systems());
    rig_test::Ground(ctx);
    // The screen is made before the rig, so the rig finds its buttons when it starts.
    auto screen = ctx.engine().scenes().loader().InstantiatePrefab("Rig/RigControls");
    ASSERT_TRUE(screen) << screen.error();
    BicycleController* c = rig_test::SpawnRig(ctx);
    ctx.Frames(2);
    RigControls* controls = RigControls::instance.Get();
    ASSERT_NE(controls, nullptr);
    ASSERT_EQ(c->mobileControls.forward.Get(), controls->mobileControls.forward.Get()) << "the rig took the screen's buttons";
    if (drag) controls->ToggleSteering();
    EXPECT_EQ(c->isTouchControl, drag);
    EXPECT_EQ(controls->touchInput->gameObject()->activeSelf(), drag);
    EXPECT_EQ(controls->mobileControls.right->gameObject()->activeSelf(), !drag);
    fw::ui::PointerEventData e;
    controls->mobileControls.forward->OnPointerDown(e);
    ctx.Seconds(2);
    // Steering is renewed on each frame: a 30 pixel drag in one mode, a press of the right button
    // in the other.
    for (int i = 0; i < 45; ++i) {
      if (drag) controls->touchInput->Drag(30);
      else controls->mobileControls.right->OnPointerDown(e);
      ctx.Frame();
    }
    const float heading = BicycleController::SignedAngle(c->transform().eulerAngles().y);
    EXPECT_GT(c->transform().position().z, 4.0f) << (drag ? "drag" : "buttons");
    EXPECT_GT(heading, 10.0f) << (drag ? "drag" : "buttons");
    controls->mobileControls.forward->OnPointerUp(e);
    ctx.Frame();
    EXPECT_EQ(controls->touchInput->forward, 0) << "the release is the bicycle's Stop";
  }
}

}  // namespace

namespace {

// The shipped screen and rig on flat ground, driven by the handlers the UI's events reach.
struct Screen {
  // Same order as above: ground, screen, rig, then two frames so that RigControls::instance is set
  // before it is used. Drag steering is switched on last.
  explicit Screen(bool drag) {
    rig_test::Ground(ctx);
    auto made = ctx.engine().scenes().loader().InstantiatePrefab("Rig/RigControls");
    EXPECT_TRUE(made) << made.error();
    c = rig_test::SpawnRig(ctx);
    ctx.Frames(2);
    controls = RigControls::instance.Get();
    if (drag) controls->ToggleSteering();
  }
  float heading() const { return BicycleController::SignedAngle(c->transform().eulerAngles().y); }
  float roll() const { return BicycleController::SignedAngle(c->transform().eulerAngles().z); }
  // Calls the button's own handlers, so no pointer position or hit test on the screen is involved.
  void Press(const fw::Ref<MobileButtonHandler>& b, bool down) {
    if (down) b->OnPointerDown(e);
    else b->OnPointerUp(e);
  }
  fw::testing::TestContext ctx{rig_test::Systems()};
  BicycleController* c = nullptr;
  RigControls* controls = nullptr;
  fw::ui::PointerEventData e;
};

// A finger that drags slowly, or slowly with a few pixels of tremble, still steers the way it
// goes; lifting it ends the turn.
TEST(RigControls, ASlowOrTremblingDragSteersAndLiftingTheFingerEndsTheTurn) {
  struct Case {
    const char* what;
    float pixelsPerFrame, tremble;
  };
  // With the tremble the finger is at 4.5, 3 and 9.5 pixels on the first three frames, so it moves
  // back by 1.5 on the second. Such a step must not count as steering left.
  for (const Case& k : {Case{"slow", 4, 0}, Case{"trembling", 2.5f, 2}}) {
    SCOPED_TRACE(k.what);
    Screen s(true);
    s.Press(s.controls->mobileControls.forward, true);
    s.ctx.Seconds(2);
    const float before = s.heading();
    TouchInput* touch = s.controls->touchInput.Get();
    touch->OnPointerDown(s.e);
    float last = 0;
    bool wentLeft = false;
    for (int i = 1; i <= 60; ++i) {
      const float x = k.pixelsPerFrame * static_cast<float>(i) + (i % 2 ? k.tremble : -k.tremble);
      // Drag takes the movement since the last frame, not the position.
      touch->Drag(x - last);
      last = x;
      // Checked before the frame runs and remembered, so a single wrong frame fails the test.
      wentLeft = wentLeft || touch->left != 0;
      s.ctx.Frame();
    }
    EXPECT_FALSE(wentLeft);
    EXPECT_GT(s.heading() - before, 8.0f) << "a second of dragging turned it right";
    touch->OnPointerUp(s.e);
    s.ctx.Seconds(1);
    // Read a second after the finger lifts; from here on the heading must hold and the frame stay
    // upright.
    const float settled = s.heading();
    s.ctx.Seconds(2);
    EXPECT_LT(std::abs(s.heading() - settled), 1.0f);
    EXPECT_LT(std::abs(s.roll()), 1.0f);
  }
}

// In drag mode the bicycle reads pedalling, braking and sprint from the drag surface: the
// buttons still have to work there.
TEST(RigControls, TheBrakeAndSprintButtonsWorkInDragModeToo) {
  for (bool drag : {false, true}) {
    SCOPED_TRACE(drag ? "drag" : "buttons");
    Screen s(drag);
    const MobileControls& mc = s.controls->mobileControls;
    s.Press(mc.forward, true);
    s.Press(mc.sprint, true);
    s.ctx.Seconds(4);
    // More than the relaxed top speed by 2, which pedalling without the sprint would not reach.
    EXPECT_GT(s.c->speed(), s.c->topSpeed * s.c->relaxedSpeed + 2.0f) << "sprinting";
    s.Press(mc.sprint, false);
    s.Press(mc.forward, false);
    s.Press(mc.backward, true);
    // Taken before another frame runs, so it is the speed at the moment braking begins.
    const float before = s.c->speed();
    s.ctx.Seconds(1);
    EXPECT_LT(s.c->speed(), before - 2.0f) << "braking";
  }
}

// A thrown rider waits by the parked bicycle with a button on screen; a fresh press of the pedal
// (not the one held through the fall) puts the rider back on and the bicycle rides again.
TEST(RigControls, AThrownRiderGetsBackOnWithAFreshPress) {
  Screen s(false);
  fw::GameObject* wall = rig_test::Ground(s.ctx, {0, 1, 45}, {10, 2, 1});
  wall->name = "Wall";
  auto* status = s.c->gameObject()->GetComponent<BicycleStatus>();
  fw::GameObject* rideOn = s.controls->rideOn.Get();
  ASSERT_NE(rideOn, nullptr);
  EXPECT_FALSE(rideOn->activeSelf());
  Key(s.ctx, SDL_SCANCODE_UP, true);
  Key(s.ctx, SDL_SCANCODE_LSHIFT, true);
  // Waits for the parked state, not just the fall, because the rider can get back on only from
  // there.
  for (int i = 0; i < 10 * 60 && !status->parked(); ++i) s.ctx.Frame();
  ASSERT_TRUE(status->dislodged && status->parked());
  s.ctx.Frame();
  EXPECT_TRUE(rideOn->activeSelf());
  // The pedal key has been down since before the crash. A whole second of it must not count as a
  // request to ride.
  s.ctx.Seconds(1);
  EXPECT_TRUE(status->dislodged) << "the held key is no fresh press";
  Key(s.ctx, SDL_SCANCODE_UP, false);
  // One frame with the key up, so the next press is seen as a new one.
  s.ctx.Frame();
  Key(s.ctx, SDL_SCANCODE_UP, true);
  s.ctx.Frames(2);
  EXPECT_FALSE(status->dislodged);
  EXPECT_FALSE(rideOn->activeSelf());
  s.ctx.Seconds(1);
  EXPECT_TRUE(s.c->enabled());
  // Getting back on also clears away the rag-doll that stood in for the rider.
  EXPECT_EQ(status->instantiatedRagdoll.Get(), nullptr);
  EXPECT_LT(std::abs(s.roll()), 2.0f) << "upright";
  // It stands against the wall it hit: backing away shows it rides again.
  Key(s.ctx, SDL_SCANCODE_UP, false);
  Key(s.ctx, SDL_SCANCODE_DOWN, true);
  const glm::vec3 at = s.c->transform().position();
  s.ctx.Seconds(2);
  EXPECT_GT(glm::distance(s.c->transform().position(), at), 1.0f);
}

}  // namespace
