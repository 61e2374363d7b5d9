/*
 * Checks keyframe animation at two levels: sampling a clip at a given time, and an Animator that
 * plays clips on an object. The clip tests parse JSON and compare poses or error texts. The
 * Animator tests set clips from the same JSON, move time on through the context or Advance, and
 * read the result from the object's transform.
 */
#include <gtest/gtest.h>

#include "engine/render/animation_clip.h"
#include "engine/render/animator.h"
#include "support/test_context.h"

namespace {

using fw::Json;

// The clip tests pick entries by index, 1 for Recoil and 2 for Grow, so the order here matters.
const Json kClips = Json::parse(R"([
  {"name": "Idle", "duration": 1, "loop": true, "keys": [
    {"time": 0, "position": [0, 0, 0]}, {"time": 0.5, "position": [0, 1, 0]}, {"time": 1, "position": [0, 0, 0]}]},
  {"name": "Recoil", "duration": 0.4, "next": "Idle", "keys": [
    {"time": 0, "position": [0, 0, 0], "rotation": [0, 0, 0]},
    {"time": 0.1, "position": [0, 0, -0.5], "rotation": [-20, 0, 0]},
    {"time": 0.4, "position": [0, 0, 0], "rotation": [0, 0, 0]}]},
  {"name": "Grow", "duration": 2, "keys": [{"time": 1, "scale": [1, 1, 1]}, {"time": 2, "scale": [3, 3, 3]}]}
])");

TEST(AnimationClip, InterpolatesEachChannelBetweenItsOwnKeys) {
  auto clip = fw::AnimationClip::FromJson(kClips[1], "test: ");
  ASSERT_TRUE(clip) << clip.error();
  auto pose = clip.value().Sample(0.05f);
  // 0.05 is halfway between the keys at 0 and 0.1, so z is half of -0.5.
  EXPECT_NEAR(pose.position->z, -0.25f, 1e-5);
  glm::vec3 euler = fw::Transform::QuatToEuler(*pose.rotation);
  EXPECT_NEAR(euler.x, 350.0f, 1e-2);  // half of -20, as the engine writes angles
  auto grow = fw::AnimationClip::FromJson(kClips[2], "test: ").value();
  auto g = grow.Sample(0.5f);  // before the first key: held
  EXPECT_EQ(*g.scale, glm::vec3(1));
  EXPECT_FALSE(g.position.has_value());  // no key carries it: left alone
  // Halfway between scale 1 at 1 s and scale 3 at 2 s; past the last key, as at 9 s, the last
  // value is held.
  EXPECT_EQ(*grow.Sample(1.5f).scale, glm::vec3(2));
  EXPECT_EQ(*grow.Sample(9.0f).scale, glm::vec3(3));
}

TEST(AnimationClip, BadClipsNameWhereTheyAre) {
  struct Case {
    const char* json;
    const char* mentions;
  } cases[] = {{R"({"duration": 1, "keys": []})", "name"},
               {R"({"name": "A", "duration": -1, "keys": []})", "duration"},
               {R"({"name": "A", "keys": [{"position": [0, 0, 0]}]})", "keys/0"},
               {R"({"name": "A", "keys": [{"time": 0, "scale": [1, 2]}]})", "scale"}};
  for (const Case& c : cases) {
    auto r = fw::AnimationClip::FromJson(Json::parse(c.json), "hand.json: ");
    ASSERT_FALSE(r) << c.json;
    EXPECT_NE(r.error().find("hand.json"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find(c.mentions), std::string::npos) << r.error();
  }
}

TEST(Animator, PlaysDefaultOnEnableLoopsAndChainsTriggers) {
  fw::testing::TestContext ctx;
  fw::GameObject* gun = ctx.Spawn("Gun");
  // Inactive while the fields are set, so that the default clip is there to start when the object
  // is enabled.
  gun->SetActive(false);
  auto* a = gun->AddComponent<fw::Animator>();
  a->clips = kClips;
  a->defaultClip = "Idle";
  a->triggers = {{"Shoot", "Recoil"}};
  gun->SetActive(true);
  EXPECT_EQ(a->currentClip(), "Idle");
  ctx.Seconds(0.25);
  // A quarter second is halfway to the key at 0.5 s, where y is 1.
  EXPECT_NEAR(gun->transform().localPosition().y, 0.5f, 1e-3);
  ctx.Seconds(1.0);  // looped round to the same phase
  EXPECT_NEAR(gun->transform().localPosition().y, 0.5f, 1e-3);

  a->SetTrigger("Shoot");
  EXPECT_EQ(a->currentClip(), "Recoil");
  a->Advance(0.1f);
  EXPECT_NEAR(gun->transform().localPosition().z, -0.5f, 1e-5);
  // Speed scales the step given to Advance: 0.2 * 2 = 0.4, on top of the 0.1 already played,
  // passes Recoil's duration of 0.4.
  a->speed = 2;
  a->Advance(0.2f);  // 0.4 of clip time: the end, then the next clip
  EXPECT_EQ(a->currentClip(), "Idle");
  EXPECT_TRUE(a->isPlaying());
  EXPECT_NEAR(gun->transform().localPosition().z, 0.0f, 1e-5);

  ctx.log().Clear();
  // An unknown name is logged and the current clip stays.
  a->Play("Dance");
  EXPECT_TRUE(ctx.log().Contains("no clip \"Dance\""));
  EXPECT_EQ(a->currentClip(), "Idle");
}

TEST(Animator, OneShotHoldsItsLastPoseAndStops) {
  fw::testing::TestContext ctx;
  auto* a = ctx.SpawnWith<fw::Animator>("Hand");
  a->clips = kClips;
  // The clips are set after the spawn, so they have to be reloaded before Play can find them.
  a->ReloadClips();
  a->Play("Grow");
  // Longer than Grow's 2 s; it has neither loop nor next, so it stops at scale 3.
  ctx.Seconds(3.0);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_EQ(a->transform().localScale(), glm::vec3(3));
}

TEST(Animator, ControllerAssetThatIsMissingIsLoggedNotFatal) {
  fw::testing::TestContext ctx;
  auto ok = ctx.Load({{"objects", {{{"name", "Hand"}, {"components", {{{"type", "Animator"}, {"controller", "Animations/Nope"}}}}}}}});
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_TRUE(ctx.log().Contains("Animations/Nope"));
  // The Animator has to get through some frames without its controller.
  ctx.Frames(3);
}

}  // namespace
