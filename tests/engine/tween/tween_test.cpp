/*
 * Starts single tweens on floats and scene objects, steps the engine at 60 frames a second and
 * checks values, callbacks and the state of the handles. A tween writes to its variable or target
 * as frames pass and, unless SetAutoKill(false) is set, is removed on completion, after which its
 * handle reports inactive. Tests that replay a finished tween therefore turn auto-kill off. Tweens
 * can be addressed by handle, by id or by object, and calls by id or object return how many tweens
 * they reached.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"
#include "support/test_context.h"

using fw::Ease;
using fw::LoopType;
using fw::RotateMode;
using fw::Tweens;

namespace {

// Starts a one-second tween from its first Update, as game code does.
class TweenStarter : public fw::Component {
  FW_COMPONENT(TweenStarter)
 public:
  float value = 0;
  fw::TweenHandle tween;
  void Update() override {
    // Creates the tween on the first Update; later Updates find the handle set and leave it alone.
    if (!tween.handle()) tween = Tweens::To(value, 1.0f, 1.0f);
  }
};

// The absolute value treats a quaternion and its negative as equal. A dot above 0.9999 means the
// two rotations differ by less than about 1.6 degrees.
bool SameRotation(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 0.9999f; }

bool NoWarningsOrErrors(const fw::LogCapture& log) {
  for (auto& r : log.Records())
    if (r.level != fw::LogLevel::Debug) return false;
  return true;
}

class TweenTest : public ::testing::Test {
 protected:
  fw::testing::TestContext ctx;
};

}  // namespace

FW_REGISTER_COMPONENT(TweenStarter)

struct DurationCase {
  // Times are in seconds. The frame count is (delay + duration * loops) * 60, so a 0.2 s tween
  // after a 0.6 s delay takes 48. With no duration and no delay the tween still needs one frame to
  // complete.
  float duration;
  float delay;
  int loops;
  int framesToComplete;  // at 60 frames per second
};

class TweenDuration : public TweenTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(TweenDuration, CompletesOnTheExpectedFrame) {
  const DurationCase& c = GetParam();
  float v = 0;
  int completed = 0;
  auto h = Tweens::To(v, 10.0f, c.duration).SetDelay(c.delay).SetLoops(c.loops).SetEase(Ease::Linear).OnComplete([&] {
    ++completed;
  });
  // Stopping one frame short shows that completion comes neither early nor late.
  ctx.Frames(c.framesToComplete - 1);
  EXPECT_EQ(completed, 0);
  EXPECT_TRUE(h.IsPlaying());
  ctx.Frame();
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(v, 10.0f);
  EXPECT_FALSE(h.IsActive()) << "auto-killed on completion";
  ctx.Frames(5);
  EXPECT_EQ(completed, 1);
}

INSTANTIATE_TEST_SUITE_P(Frames, TweenDuration,
                         ::testing::Values(DurationCase{1.0f, 0, 1, 60}, DurationCase{0.5f, 0.25f, 1, 45},
                                           DurationCase{0.25f, 0, 3, 45}, DurationCase{0.2f, 0.6f, 1, 48},
                                           DurationCase{0.15f, 0, 2, 18}, DurationCase{0, 0, 1, 1},
                                           DurationCase{0, 0.5f, 1, 30}));

TEST_F(TweenTest, TweenStartedInUpdateAdvancesFromTheNextFrame) {
  auto* starter = ctx.SpawnWith<TweenStarter>("Starter");
  ctx.Frame();  // Start, then the first Update creates the tween
  ASSERT_TRUE(starter->tween.IsActive());
  EXPECT_EQ(starter->value, 0.0f);
  // The frame that created the tween added no time to it, so the full second takes 60 more frames:
  // these 59 and one after.
  ctx.Frames(59);
  EXPECT_TRUE(starter->tween.IsPlaying());
  ctx.Frame();
  EXPECT_EQ(starter->value, 1.0f);
  EXPECT_FALSE(starter->tween.IsActive());
}

// A value expected at a frame, with two loops of 30 frames each. At frame 40 the second loop is a
// third done: Yoyo is on its way back at 10 * 2 / 3, while Restart has begun again and is at 10 /
// 3.
struct LoopCase {
  LoopType type;
  int frame;
  float expected;
};

class TweenLoops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, TwoLoopsOfHalfASecond) {
  const LoopCase& c = GetParam();
  float v = 0;
  int steps = 0;
  Tweens::To(v, 10.0f, 0.5f).SetEase(Ease::Linear).SetLoops(2, c.type).OnStepComplete([&] { ++steps; });
  ctx.Frames(c.frame);
  EXPECT_NEAR(v, c.expected, 1e-3f) << "frame " << c.frame;
  // The step callback also counts the last loop, so frame 60 gives 2.
  EXPECT_EQ(steps, c.frame >= 60 ? 2 : c.frame >= 30 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Types, TweenLoops,
    ::testing::Values(LoopCase{LoopType::Yoyo, 15, 5}, LoopCase{LoopType::Yoyo, 30, 10},
                      LoopCase{LoopType::Yoyo, 40, 20.0f / 3}, LoopCase{LoopType::Yoyo, 60, 0},
                      LoopCase{LoopType::Restart, 40, 10.0f / 3}, LoopCase{LoopType::Restart, 60, 10}));

TEST_F(TweenTest, YoyoPlaysTheEaseBackwards) {
  float v = 0;
  Tweens::To(v, 1.0f, 0.5f).SetEase(Ease::InQuad).SetLoops(2, LoopType::Yoyo);
  // 0.8 * 0.8 = 0.64. Easing the way back afresh would give 1 - 0.2 * 0.2 = 0.96 instead.
  ctx.Frames(36);  // a fifth of the way back: the value the way out had at 4/5
  EXPECT_NEAR(v, 0.64f, 1e-3f);
}

TEST_F(TweenTest, EndlessLoopsRunUntilKilled) {
  float v = 0;
  int steps = 0, completes = 0, kills = 0;
  auto h = Tweens::To(v, 1.0f, 0.5f)
               .SetLoops(-1, LoopType::Yoyo)
               .OnStepComplete([&] { ++steps; })
               .OnComplete([&] { ++completes; })
               .OnKill([&] { ++kills; });
  EXPECT_TRUE(std::isinf(h.Duration()));
  // 600 frames are 10 s, or 20 loops of 0.5 s. Each loop fires OnStepComplete, but an endless
  // tween does not reach OnComplete by itself.
  ctx.Frames(600);
  EXPECT_TRUE(h.IsPlaying());
  EXPECT_EQ(steps, 20);
  EXPECT_EQ(h.CompletedLoops(), 20);
  EXPECT_EQ(completes, 0);
  h.Kill();
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(kills, 1);
  float frozen = v;
  ctx.Frames(10);
  EXPECT_EQ(v, frozen);
  h.Kill();
  EXPECT_EQ(kills, 1) << "a dead handle does nothing";
}

TEST_F(TweenTest, CallbacksFireInOrder) {
  std::vector<std::string> events;
  float v = 0;
  // Delay and duration take 6 frames each. OnStart waits for the end of the delay, and OnKill
  // comes last because completion auto-kills the tween.
  Tweens::To(v, 1.0f, 0.1f)
      .SetDelay(0.1f)
      .OnStart([&] { events.push_back("start"); })
      .OnUpdate([&] { events.push_back("update"); })
      .OnComplete([&] { events.push_back("complete"); })
      .OnKill([&] { events.push_back("kill"); });
  ctx.Frames(5);
  EXPECT_TRUE(events.empty()) << "still in its delay";
  ctx.Frames(20);
  // Frames 6 (the delay's end) to 12 write values.
  std::vector<std::string> expected = {"start"};
  for (int i = 0; i < 7; ++i) expected.push_back("update");
  expected.push_back("complete");
  expected.push_back("kill");
  EXPECT_EQ(events, expected);
}

TEST_F(TweenTest, CallbacksMayChainAndKill) {
  float a = 0, b = 0, c = 0;
  Tweens::To(a, 1.0f, 0.5f).OnComplete([&] { Tweens::To(b, 1.0f, 0.5f); });
  // Declared before the tween is made because the callback captures it by reference and uses it to
  // kill its own tween while that tween is being updated.
  fw::TweenHandle self;
  self = Tweens::To(c, 1.0f, 1.0f).SetEase(Ease::Linear).OnUpdate([&] {
    if (c >= 0.25f) self.Kill();
  });
  ctx.Frames(30);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_FALSE(self.IsActive());
  // The kill comes on the first frame where c reaches 0.25, about frame 15. The tolerance leaves
  // room for one frame more, 16 / 60 = 0.267.
  EXPECT_NEAR(c, 0.25f, 0.02f);
  ctx.Frames(30);
  EXPECT_EQ(b, 1.0f) << "a tween made in a callback runs from the next frame for its full duration";
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  float v = 0;
  Tweens::To(v, 1.0f, 1.0f);
  ctx.Frames(30);
  // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75; a linear tween would be at 0.5.
  EXPECT_NEAR(v, 0.75f, 1e-3f);
  EXPECT_EQ(ctx.engine().GetSystem<fw::TweenManager>()->defaultEase(), Ease::OutQuad);
}

TEST_F(TweenTest, PauseHoldsAndPlayResumes) {
  float v = 0;
  auto h = Tweens::To(v, 1.0f, 0.5f).SetEase(Ease::Linear);
  ctx.Frames(15);
  h.Pause();
  EXPECT_FALSE(h.IsPlaying());
  // The paused frames do not count: 15 before and 15 after the pause make up the 0.5 s.
  ctx.Frames(30);
  EXPECT_NEAR(v, 0.5f, 1e-3f);
  h.TogglePause();
  ctx.Frames(15);
  EXPECT_EQ(v, 1.0f);
  EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, RestartAndKillById) {
  float a = 0, b = 0, c = 0;
  int completes = 0;
  auto ha = Tweens::To(a, 1.0f, 0.5f).SetId("menu").SetAutoKill(false);
  Tweens::To(b, 1.0f, 0.5f).SetId("menu").SetAutoKill(false);
  auto hc = Tweens::To(c, 1.0f, 0.5f).SetId("other").SetAutoKill(false).OnComplete([&] { ++completes; });
  ctx.Frames(30);
  EXPECT_TRUE(ha.IsComplete());
  EXPECT_TRUE(ha.IsActive()) << "kept for replaying";
  EXPECT_EQ(completes, 1);

  // The return value counts the tweens with this id, finished ones included. The tween named
  // "other" keeps its end value.
  EXPECT_EQ(Tweens::Restart("menu"), 2);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(c, 1.0f);
  EXPECT_TRUE(Tweens::IsPlaying("menu"));
  EXPECT_FALSE(Tweens::IsPlaying("other"));
  ctx.Frames(15);
  EXPECT_NEAR(a, 0.75f, 1e-3f);

  EXPECT_EQ(Tweens::Pause("menu"), 2);
  ctx.Frames(15);
  EXPECT_NEAR(a, 0.75f, 1e-3f);
  EXPECT_EQ(Tweens::Play("menu"), 2);

  // Killing by id leaves the values where they stood and forgets the tweens, so a later Restart
  // finds none.
  EXPECT_EQ(Tweens::Kill("menu"), 2);
  EXPECT_FALSE(ha.IsActive());
  ctx.Frames(30);
  EXPECT_NEAR(a, 0.75f, 1e-3f);
  EXPECT_EQ(Tweens::Restart("menu"), 0);

  hc.Restart();
  ctx.Frames(5);
  // The true completes the tween before killing it: c jumps to 1 and OnComplete runs a second
  // time.
  EXPECT_EQ(Tweens::Kill("other", true), 1);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(completes, 2);
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(TweenTest, RewindGoesBackAndWaits) {
  float v = 0;
  auto h = Tweens::To(v, 1.0f, 0.5f).SetDelay(0.25f).SetAutoKill(false);
  ctx.Frames(45);
  // Rewind restores the start value and also pauses, so the next 60 frames change nothing until
  // Play. The whole run is 0.25 + 0.5 s, or 45 frames.
  h.Rewind();
  EXPECT_EQ(v, 0.0f);
  ctx.Frames(60);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(h.Elapsed(), 0.0);
  h.Play();
  ctx.Frames(44);
  EXPECT_LT(v, 1.0f) << "the delay counts again";
  ctx.Frame();
  EXPECT_EQ(v, 1.0f);
}

TEST_F(TweenTest, TimeScaleZeroFreezesGameTimeTweensOnly) {
  float game = 0, real = 0;
  Tweens::To(game, 1.0f, 1.0f).SetEase(Ease::Linear);
  // SetUpdate(true) makes the tween ignore timeScale, so it finishes after 60 frames while the
  // other stands at 0.5. At half speed, 30 frames then add 0.25 to the other, giving 0.75.
  Tweens::To(real, 1.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
  ctx.Frames(30);
  ctx.time().timeScale = 0;
  ctx.Frames(30);
  EXPECT_NEAR(game, 0.5f, 1e-3f);
  EXPECT_EQ(real, 1.0f);
  ctx.time().timeScale = 0.5f;
  ctx.Frames(30);
  EXPECT_NEAR(game, 0.75f, 1e-3f);
}

TEST_F(TweenTest, DestroyedTargetStopsSilently) {
  fw::GameObject* icon = ctx.Spawn("Icon");
  fw::Ref<fw::GameObject> ref(icon);
  int callbacks = 0;
  auto move = Tweens::Move(ref, {10, 0, 0}, 1.0f).OnComplete([&] { ++callbacks; }).OnKill([&] { ++callbacks; });
  // The first argument ties the tween to the object. The getter and setter go through the
  // reference unchecked, so they must not be called once the object is gone.
  auto custom = Tweens::To(ref, [ref] { return ref->transform().localScale(); },
                           [ref](glm::vec3 s) { ref->transform().SetLocalScale(s); }, glm::vec3(2), 1.0f);
  auto late = Tweens::Scale(ref, 3.0f, 1.0f).SetDelay(0.5f);
  auto never = Tweens::Move(fw::Ref<fw::GameObject>(), {1, 1, 1}, 1.0f);
  ctx.Frames(10);
  EXPECT_TRUE(move.IsPlaying());
  EXPECT_FALSE(never.IsActive()) << "a missing target is dropped at once";
  ctx.world().Destroy(icon);
  // Long enough to pass the end of the late tween's delay at frame 30, which comes after its
  // target was destroyed. Losing a target skips OnKill as well as OnComplete.
  ctx.Frames(60);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(custom.IsActive());
  EXPECT_FALSE(late.IsActive());
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
  EXPECT_TRUE(NoWarningsOrErrors(ctx.log()));
}

TEST_F(TweenTest, RotateModes) {
  fw::GameObject* fast = ctx.Spawn("Fast");
  fw::GameObject* spin = ctx.Spawn("Spin");
  // Fast takes the short way to 270 degrees: -90.
  Tweens::LocalRotate(fast, {0, 0, 270}, 1.0f).SetEase(Ease::Linear);
  // Beyond 360 counts the turns: two full spins about z.
  auto h = Tweens::LocalRotate(spin, {0, 0, 720}, 1.0f, RotateMode::FastBeyond360).SetEase(Ease::Linear);
  // A quarter of 720 is 180 degrees. This check is the one that proves the spin, since at half
  // time it stands at 360, the same as not having turned.
  ctx.Frames(15);
  EXPECT_TRUE(SameRotation(spin->transform().localRotation(), fw::Transform::EulerToQuat({0, 0, 180})));
  ctx.Frames(15);
  EXPECT_TRUE(SameRotation(fast->transform().localRotation(), fw::Transform::EulerToQuat({0, 0, -45})));
  EXPECT_TRUE(SameRotation(spin->transform().localRotation(), fw::Transform::EulerToQuat({0, 0, 0})));
  ctx.Frames(30);
  EXPECT_TRUE(SameRotation(fast->transform().localRotation(), fw::Transform::EulerToQuat({0, 0, 270})));
  EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, RelativeAndFrom) {
  fw::GameObject* mover = ctx.Spawn("Mover");
  fw::GameObject* popper = ctx.Spawn("Popper");
  mover->transform().SetLocalPosition({2, 1, 0});
  // Relative adds the value to the start, 2 + 1 = 3; without it the mover would go to x = 1.
  Tweens::LocalMove(mover, {1, 0, 0}, 0.5f).SetRelative();
  // From swaps the ends: the scale goes from 0 to the 1 that the object had before.
  Tweens::Scale(popper, 0.0f, 0.5f).From();
  EXPECT_EQ(popper->transform().localScale(), glm::vec3(0)) << "From jumps to its value at once";
  ctx.Frames(30);
  EXPECT_EQ(mover->transform().localPosition(), glm::vec3(3, 1, 0));
  EXPECT_EQ(popper->transform().localScale(), glm::vec3(1));
}

// Three tweens on one icon at once: a pop-in, a wobble out and back, and a delayed pop-out that
// must start from the scale the pop-in left.
TEST_F(TweenTest, ConcurrentTweensOnOneIcon) {
  fw::GameObject* icon = ctx.Spawn("SmashIcon");
  icon->transform().SetLocalScale(glm::vec3(0));
  Tweens::Scale(icon, 1.0f, 0.3f).SetEase(Ease::OutBack);
  Tweens::LocalRotate(icon, {0, 0, 30}, 0.15f).SetEase(Ease::OutQuad).SetLoops(2, LoopType::Yoyo);
  // This tween must read its start value when its delay ends, not when it is made: the scale is 0
  // now, so it would otherwise run from 0 to 0.
  Tweens::Scale(icon, 0.0f, 0.2f).SetEase(Ease::InBack).SetDelay(0.6f);
  // The wobble takes 9 frames each way, so it is at its far point here and back after 18, just as
  // the pop-in ends. The pop-out runs from frame 36 to frame 48.
  ctx.Frames(9);
  EXPECT_TRUE(SameRotation(icon->transform().localRotation(), fw::Transform::EulerToQuat({0, 0, 30})));
  ctx.Frames(3);
  EXPECT_GT(icon->transform().localScale().x, 1.0f) << "out-back overshoots";
  ctx.Frames(6);
  EXPECT_EQ(icon->transform().localScale(), glm::vec3(1));
  EXPECT_TRUE(SameRotation(icon->transform().localRotation(), glm::quat(1, 0, 0, 0)));
  ctx.Frames(30);
  EXPECT_EQ(icon->transform().localScale(), glm::vec3(0));
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(TweenTest, PerObjectCallsTouchOnlyThatObject) {
  fw::GameObject* a = ctx.Spawn("A");
  fw::GameObject* b = ctx.Spawn("B");
  auto ha = Tweens::LocalMove(a, {1, 0, 0}, 1.0f).SetId("JumpRotation");
  auto hb = Tweens::LocalMove(b, {1, 0, 0}, 1.0f).SetId("JumpRotation");
  float v = 0;
  // A tween on a plain float has no object of its own. SetLink gives it one, so Restart for a
  // counts it along with the move, and it ends when a is destroyed.
  auto linked = Tweens::To(v, 1.0f, 1.0f).SetId("JumpRotation").SetLink(a);
  ctx.Frames(30);
  EXPECT_EQ(Tweens::Restart(a, "JumpRotation"), 2);
  EXPECT_EQ(a->transform().localPosition().x, 0.0f);
  EXPECT_EQ(v, 0.0f);
  EXPECT_GT(b->transform().localPosition().x, 0.5f);
  EXPECT_EQ(Tweens::KillTweensOf(b), 1);
  EXPECT_FALSE(hb.IsActive());
  EXPECT_TRUE(ha.IsActive());
  ctx.world().Destroy(a);
  ctx.Frames(2);
  EXPECT_FALSE(linked.IsActive()) << "dies with its link";
}

TEST_F(TweenTest, CompletingAnEndlessTweenEndsItsCurrentLoop) {
  float v = 0;
  int completes = 0;
  auto h = Tweens::To(v, 1.0f, 0.5f).SetLoops(-1).SetAutoKill(false).OnComplete([&] { ++completes; });
  // One full loop of 30 frames and 10 frames of the next. Complete ends that loop at its end value
  // and fires OnComplete, which endless looping alone does not do.
  ctx.Frames(40);
  h.Complete();
  EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(h.IsComplete());
  h.Restart();
  ctx.Frames(60);
  EXPECT_TRUE(h.IsPlaying()) << "still endless after a restart";
}
