/*
 * Loads TweenAnimation components from scene JSON and checks how they build, play, pause and
 * restart their tweens. The fixture registers a property kind of its own, testFill, before a scene
 * is loaded, so the JSON can animate a component that the tween code knows nothing about. Tests
 * then step frames at 60 a second and reach the tweens by their tweenId, either everywhere or for
 * one object.
 */
#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/tween/tween_animation.h"
#include "engine/tween/tweens.h"
#include "support/test_context.h"

using fw::Tweens;
using fw::TweenAnimation;

namespace {

// Stands in for a UI image until the UI subsystem registers its own kinds.
class FakeImage : public fw::Component {
  FW_COMPONENT(FakeImage)
 public:
  float fillAmount = 0;
};

// Teaches TweenAnimation the kind testFill. For a target without a FakeImage the factory returns
// nullopt, which ends in the "cannot serve" warning tested below. The float travels in x of the
// vec4; the other parts are unused.
void RegisterFakeFill() {
  TweenAnimation::RegisterPropertyKind("testFill", [](fw::GameObject& target) -> std::optional<fw::TweenProperty> {
    auto* image = target.GetComponent<FakeImage>();
    if (!image) return std::nullopt;
    fw::Ref<FakeImage> ref(image);
    return fw::TweenProperty{1, ref, [ref] { return glm::vec4(ref->fillAmount, 0, 0, 0); },
                             [ref](const glm::vec4& v) { ref->fillAmount = v.x; }};
  });
}

class TweenAnimationTest : public ::testing::Test {
 protected:
  TweenAnimationTest() { RegisterFakeFill(); }

  // A failed load marks the test as failed and gives an empty list, so the error text is read just
  // when there is one.
  std::vector<fw::GameObject*> Load(const nlohmann::json& doc) {
    auto loaded = ctx.Load(doc);
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error());
    return loaded.ok() ? loaded.value() : std::vector<fw::GameObject*>{};
  }
  fw::GameObject* Find(const char* name) { return ctx.world().Find(name); }

  fw::testing::TestContext ctx;
};

// Three tweens share the id "win", but two sit on WinPanel and one on ShopPanel. The fill tween
// sits on WinPanel while it animates Bar, so restarting by panel goes by the object that holds the
// component and not by its target.
const char* kPanels = R"({"objects": [
  {"id": "win", "name": "WinPanel", "scale": [0, 0, 0], "components": [
    {"type": "TweenAnimation", "tweenId": "win", "kind": "scale", "endValue": 1, "duration": 0.5, "ease": "Linear"},
    {"type": "TweenAnimation", "tweenId": "win", "target": "bar", "kind": "testFill", "endValue": 1,
     "duration": 1, "delay": 0.5, "ease": "Linear",
     "onComplete": [{"target": "badge", "method": "SetActive", "argument": true}]}
  ]},
  {"id": "bar", "name": "Bar", "components": [{"type": "FakeImage"}]},
  {"id": "badge", "name": "Badge", "active": false},
  {"id": "shop", "name": "ShopPanel", "components": [
    {"type": "TweenAnimation", "tweenId": "win", "kind": "localMove", "endValue": [0, 10, 0], "duration": 0.5,
     "autoPlay": false, "loopType": "Yoyo", "loops": 2}
  ]}
]})";

}  // namespace

FW_REGISTER_COMPONENT(FakeImage)

TEST_F(TweenAnimationTest, AuthoredTweensPlayAndRestartById) {
  Load(nlohmann::json::parse(kPanels));
  fw::GameObject* win = Find("WinPanel");
  fw::GameObject* shop = Find("ShopPanel");
  auto* bar = Find("Bar")->GetComponent<FakeImage>();
  ASSERT_TRUE(win && shop && bar);

  ctx.Frames(30);
  EXPECT_EQ(win->transform().localScale(), glm::vec3(1));
  EXPECT_NEAR(bar->fillAmount, 0.0f, 1e-6f) << "its delay just ended";
  ctx.Frames(60);
  EXPECT_EQ(bar->fillAmount, 1.0f);
  // This check relies on Find passing over inactive objects, since the badge is in the scene from
  // the start but loaded inactive.
  EXPECT_TRUE(Find("Badge")) << "onComplete activated the badge";
  EXPECT_EQ(shop->transform().localPosition(), glm::vec3(0)) << "autoPlay off";

  // A panel restarts its own tweens: the shop's tween with the same id stays put.
  EXPECT_EQ(Tweens::Restart(win, "win"), 2);
  EXPECT_EQ(win->transform().localScale(), glm::vec3(0));
  EXPECT_EQ(bar->fillAmount, 0.0f);
  // 45 frames are 0.75 s: the 0.5 s delay runs again after a restart, which leaves 0.25 s of the
  // one-second fill.
  ctx.Frames(45);
  EXPECT_NEAR(bar->fillAmount, 0.25f, 1e-3f);
  EXPECT_EQ(shop->transform().localPosition(), glm::vec3(0));

  // Everywhere, and through the component's method as a scene event would call it.
  EXPECT_EQ(Tweens::Restart("win"), 3);
  ctx.Frames(30);
  EXPECT_NEAR(shop->transform().localPosition().y, 10.0f, 1e-3f);
  // Called on the shop's component, this restarts the shop's tween alone. After 15 frames it is
  // halfway, and the default OutQuad ease gives 0.75 * 10 = 7.5. The bar is then 45 frames past
  // the earlier restart, at 0.25; restarted here it would still be in its delay at 0.
  shop->GetComponent<TweenAnimation>()->RestartById("win");
  ctx.Frames(15);
  EXPECT_NEAR(shop->transform().localPosition().y, 7.5f, 1e-3f);
  EXPECT_NEAR(bar->fillAmount, 0.25f, 1e-3f) << "the win panel's tweens were left alone";
}

TEST_F(TweenAnimationTest, PlayAndPauseByIdAndDestroyKillsTheTween) {
  Load(nlohmann::json::parse(R"({"objects": [
    {"name": "Rig", "components": [
      {"type": "TweenAnimation", "tweenId": "Shake", "kind": "localMove", "endValue": [0.1, 0, 0],
       "duration": 0.1, "loops": -1, "loopType": "Yoyo", "autoPlay": false, "ease": "Linear"}]}]})"));
  fw::GameObject* rig = Find("Rig");
  auto* anim = rig->GetComponent<TweenAnimation>();
  ctx.Frames(10);
  // With autoPlay off the tween is built but waits, which is why Play finds one to start.
  EXPECT_FALSE(Tweens::IsPlaying("Shake"));
  EXPECT_EQ(Tweens::Play("Shake"), 1);
  // One way takes 0.1 s, or 6 frames, so 3 frames bring x to half of 0.1.
  ctx.Frames(3);
  EXPECT_NEAR(rig->transform().localPosition().x, 0.05f, 1e-4f);
  EXPECT_EQ(Tweens::Pause("Shake"), 1);
  ctx.Frames(10);
  EXPECT_NEAR(rig->transform().localPosition().x, 0.05f, 1e-4f);
  // The handle is copied before the component goes, so that the tween's end can still be seen
  // through it.
  fw::TweenHandle h = anim->tween();
  ctx.world().Destroy(anim);
  ctx.Frame();
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(Tweens::Play("Shake"), 0);
}

TEST_F(TweenAnimationTest, AutoKilledTweenIsRebuiltByRestart) {
  Load(nlohmann::json::parse(R"({"objects": [
    {"name": "Arrow", "components": [
      {"type": "TweenAnimation", "tweenId": "nudge", "kind": "localMove", "endValue": [1, 0, 0],
       "relative": true, "autoKill": true, "duration": 0.5}]}]})"));
  fw::GameObject* arrow = Find("Arrow");
  ctx.Frames(30);
  EXPECT_EQ(arrow->transform().localPosition().x, 1.0f);
  // autoKill has removed the tween by now, so Restart has to build a new one. As the tween is
  // relative, it adds 1 to the place where the arrow stands, going from 1 to 2 instead of back to
  // 0.
  EXPECT_FALSE(arrow->GetComponent<TweenAnimation>()->tween().IsActive());
  EXPECT_EQ(Tweens::Restart("nudge"), 1);
  ctx.Frames(30);
  EXPECT_EQ(arrow->transform().localPosition().x, 2.0f) << "rebuilt from where the last one ended";
}

TEST_F(TweenAnimationTest, FromRotateAndIgnoreTimeScale) {
  Load(nlohmann::json::parse(R"({"objects": [
    {"name": "Needle", "components": [
      {"type": "TweenAnimation", "kind": "localRotate", "endValue": [0, 0, 90], "from": true,
       "duration": 0.5, "ignoreTimeScale": true}]}]})"));
  fw::GameObject* needle = Find("Needle");
  // No frame has run yet: a "from" tween puts its endValue in place at once and then moves back to
  // the rotation that the object had before.
  EXPECT_NEAR(fw::Transform::QuatToEuler(needle->transform().localRotation()).z, 90.0f, 1e-3f);
  ctx.time().timeScale = 0;
  ctx.Frames(30);
  // The absolute value is needed because a quaternion and its negative are the same rotation.
  EXPECT_GT(std::abs(glm::dot(needle->transform().localRotation(), glm::quat(1, 0, 0, 0))), 0.9999f);
}

// These mistakes leave the scene loadable: the fixture's Load still expects success, and each bad
// component logs a warning and has no tween. The third fails because "Odd" carries no FakeImage.
TEST_F(TweenAnimationTest, BadAuthoringWarnsAndBuildsNothing) {
  Load(nlohmann::json::parse(R"({"objects": [
    {"name": "Odd", "components": [
      {"type": "TweenAnimation", "tweenId": "a", "kind": "wobble", "endValue": 1},
      {"type": "TweenAnimation", "tweenId": "b", "kind": "move", "endValue": [1, 2]},
      {"type": "TweenAnimation", "tweenId": "c", "kind": "testFill", "endValue": 1}]}]})"));
  EXPECT_TRUE(ctx.log().Contains("unknown kind \"wobble\""));
  EXPECT_TRUE(ctx.log().Contains("kind \"move\" needs an endValue of [x, y, z], got [1,2]"));
  EXPECT_TRUE(ctx.log().Contains("\"Odd\" cannot serve the kind \"testFill\""));
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
  EXPECT_EQ(Tweens::Restart("a"), 0);
  EXPECT_EQ(ctx.log().Count("unknown kind"), 1u) << "warned once, not on every restart";
  ctx.Frames(5);
}

TEST_F(TweenAnimationTest, UnknownEaseFailsTheLoadWithItsPath) {
  // Uses the context's Load directly, since the fixture's helper would count the expected failure
  // as a test failure. An unknown ease stops the load, whereas an unknown kind above just warns.
  auto loaded = ctx.Load(nlohmann::json::parse(R"({"objects": [
    {"name": "X", "components": [{"type": "TweenAnimation", "kind": "scale", "endValue": 1, "ease": "OutBounce"}]}]})"));
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.error().find("test.json"), std::string::npos) << loaded.error();
  EXPECT_NE(loaded.error().find("components/0/ease"), std::string::npos) << loaded.error();
  EXPECT_NE(loaded.error().find("OutBounce"), std::string::npos) << loaded.error();
}
