/*
 * Builds tween sequences on local floats and steps the engine frame by frame to check values,
 * callback order and loops. Append puts an item at the end of the timeline, Join starts one
 * together with the item before it, and Insert takes a fixed time. The test context runs 60 frames
 * a second, so 15 frames are 0.25 s.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tween/tweens.h"
#include "support/test_context.h"

using fw::Ease;
using fw::LoopType;
using fw::Tweens;

namespace {

class SequenceTest : public ::testing::Test {
 protected:
  fw::testing::TestContext ctx;
};

// The default ease is not linear; setting it here makes values proportional to time. The tween
// writes to v by reference, so v must outlive it.
fw::TweenHandle Linear(float& v, float end, float duration) { return Tweens::To(v, end, duration).SetEase(Ease::Linear); }

}  // namespace

// A loading-icon wheelie: tilt up while rising, tilt back while settling, rest, loop forever.
TEST_F(SequenceTest, JoinedPairsThenAnIntervalLoopForever) {
  // One loop is 0.5 + 0.5 + 1 = 2 s, or 120 frames. Frame 135 is therefore 15 frames into the
  // second loop and shows the same values as frame 15.
  float tilt = 0, y = 100;
  int loops = 0;
  auto seq = Tweens::Sequence();
  seq.Append(Linear(tilt, 20, 0.5f))
      .Join(Linear(y, 110, 0.5f))
      .Append(Linear(tilt, 0, 0.5f))
      .Join(Linear(y, 100, 0.5f))
      .AppendInterval(1)
      .SetLoops(-1)
      .OnStepComplete([&] { ++loops; });
  // The false leaves the loops out, giving the length of a single pass.
  EXPECT_DOUBLE_EQ(seq.Duration(false), 2.0);

  struct Check {
    int frame;
    float tilt, y;
  };
  const Check checks[] = {{15, 10, 105}, {30, 20, 110}, {45, 10, 105}, {60, 0, 100},
                          {90, 0, 100},  {135, 10, 105}, {150, 20, 110}, {180, 0, 100}};
  int frame = 0;
  for (const Check& c : checks) {
    ctx.Frames(c.frame - frame);
    frame = c.frame;
    EXPECT_NEAR(tilt, c.tilt, 1e-3f) << "frame " << c.frame;
    EXPECT_NEAR(y, c.y, 1e-3f) << "frame " << c.frame;
  }
  EXPECT_EQ(loops, 1);
  ctx.Frames(60);
  EXPECT_EQ(loops, 2);
  EXPECT_TRUE(seq.IsPlaying());
  EXPECT_EQ(Tweens::ActiveCount(), 1u) << "the items belong to the sequence";
  seq.Kill();
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

// The inserted tween runs from 0.25 to 0.75 s: it is at 0 on frame 15, halfway on frame 30 and
// done on frame 45. A callback at the very end still comes before OnComplete.
TEST_F(SequenceTest, InsertAndCallbacksAtTheirTimes) {
  float a = 0, b = 0;
  std::vector<std::string> events;
  auto seq = Tweens::Sequence();
  seq.Append(Linear(a, 1, 1))
      .Insert(0.25f, Linear(b, 1, 0.5f))
      .InsertCallback(0.5f, [&] { events.push_back("half"); })
      .AppendCallback([&] { events.push_back("end"); })
      .OnComplete([&] { events.push_back("complete"); });
  ctx.Frames(15);
  EXPECT_NEAR(b, 0.0f, 1e-6f);
  EXPECT_TRUE(events.empty());
  ctx.Frames(15);
  EXPECT_NEAR(b, 0.5f, 1e-3f);
  EXPECT_EQ(events, std::vector<std::string>{"half"});
  ctx.Frames(15);
  EXPECT_EQ(b, 1.0f);
  ctx.Frames(15);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"half", "end", "complete"}));
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, DelayAndRestartLoops) {
  float a = 0;
  auto seq = Tweens::Sequence();
  // The delay counts once, before the first loop: 0.5 + 2 * 0.5 = 1.5 s, or 90 frames. Repeated
  // for both loops it would take 120.
  seq.Append(Linear(a, 1, 0.5f)).SetDelay(0.5f).SetLoops(2);
  ctx.Frames(30);
  EXPECT_NEAR(a, 0.0f, 1e-6f);
  ctx.Frames(15);
  EXPECT_NEAR(a, 0.5f, 1e-3f);
  ctx.Frames(30);
  EXPECT_NEAR(a, 0.5f, 1e-3f) << "the second loop starts again from the start value";
  ctx.Frames(15);
  EXPECT_EQ(a, 1.0f);
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, YoyoPlaysTheTimelineBackwards) {
  float a = 0;
  std::vector<std::string> events;
  auto seq = Tweens::Sequence();
  seq.Append(Linear(a, 1, 0.5f))
      .AppendCallback([&] { events.push_back("top"); })
      .AppendInterval(0.5f)
      .SetLoops(2, LoopType::Yoyo)
      .SetAutoKill(false);
  ctx.Frames(45);
  EXPECT_EQ(a, 1.0f);
  ctx.Frames(30);  // 0.25 s into the way back: still in the interval
  EXPECT_EQ(a, 1.0f);
  ctx.Frames(15);  // 0.5 s in: the callback point again
  EXPECT_EQ(events, (std::vector<std::string>{"top", "top"}));
  ctx.Frames(15);
  EXPECT_NEAR(a, 0.5f, 1e-3f);
  ctx.Frames(15);
  EXPECT_EQ(a, 0.0f);
  EXPECT_TRUE(seq.IsComplete());

  seq.Restart();
  ctx.Frames(15);
  EXPECT_NEAR(a, 0.5f, 1e-3f);
}

TEST_F(SequenceTest, DestroyedItemTargetStopsTheSequenceSilently) {
  fw::GameObject* icon = ctx.Spawn("Icon");
  float a = 0;
  int callbacks = 0;
  auto seq = Tweens::Sequence();
  seq.Append(Tweens::LocalMove(icon, {0, 10, 0}, 1.0f)).Join(Linear(a, 1, 1)).OnComplete([&] { ++callbacks; });
  ctx.Frames(30);
  ctx.world().Destroy(icon);
  // These frames let the sequence notice that its target is gone. The joined float stops with it,
  // and OnComplete stays silent.
  ctx.Frames(2);
  EXPECT_FALSE(seq.IsActive());
  float frozen = a;
  ctx.Frames(60);
  EXPECT_EQ(a, frozen);
  EXPECT_EQ(callbacks, 0);
  for (auto& r : ctx.log().Records()) EXPECT_EQ(r.level, fw::LogLevel::Debug) << r.message;
}

TEST_F(SequenceTest, CompleteJumpsToTheEnd) {
  float a = 0, b = 0;
  int calls = 0;
  auto seq = Tweens::Sequence();
  seq.Append(Linear(a, 1, 1)).AppendCallback([&] { ++calls; }).Append(Linear(b, 2, 1));
  ctx.Frames(10);
  // Completing from frame 10 runs through what is left, so the callback at 1 s fires and both
  // tweens reach their end values.
  seq.Complete();
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 2.0f);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(seq.IsActive());
}
