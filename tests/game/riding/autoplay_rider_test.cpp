// The bot's skill as habits: a clumsier rider is never the quicker or steadier one, and only a
// rider of some skill ever presses the booster.
#include <gtest/gtest.h>

#include "game/riding/autoplay_rider.h"

namespace {

// Each skill is compared with the one before it, so the loop starts at index 1 and the order
// carries over the whole row. The ramp chance alone may be equal between neighbours; the other
// habits must differ strictly.
TEST(AutoplayRiderHabits, AClumsierRiderReactsLaterTrustsLessLiftsMoreAndGoesForFewerRamps) {
  const float skills[] = {0.0f, 0.2f, 0.6f, 0.8f, 1.0f};
  for (size_t i = 1; i < std::size(skills); ++i) {
    SCOPED_TRACE(skills[i]);
    AutoplayRider::Habits clumsy = AutoplayRider::HabitsFor(skills[i - 1]);
    AutoplayRider::Habits skilled = AutoplayRider::HabitsFor(skills[i]);
    EXPECT_GT(clumsy.reactionSeconds, skilled.reactionSeconds);
    EXPECT_LT(clumsy.comfortTurn, skilled.comfortTurn);
    EXPECT_GT(clumsy.bendSpan, skilled.bendSpan) << "looks for bends earlier";
    EXPECT_LT(clumsy.coastUntil, skilled.coastUntil) << "coasts longer";
    EXPECT_GT(clumsy.liftsPerSecond, skilled.liftsPerSecond);
    EXPECT_LE(clumsy.rampChance, skilled.rampChance);
  }
  AutoplayRider::Habits perfect = AutoplayRider::HabitsFor(1.0f);
  EXPECT_EQ(perfect.liftsPerSecond, 0.0f) << "a perfect rider's finger stays down";
  EXPECT_EQ(perfect.rampChance, 1.0f);
  EXPECT_LE(perfect.comfortTurn, 1.0f) << "never trusts more turn than the bicycle has";
}

TEST(AutoplayRiderHabits, OnlyARiderOfSomeSkillPressesTheBooster) {
  const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {0.2f, 0.0f}, {0.3f, 0.0f}, {0.6f, 0.25f}, {1.0f, 0.5f}};
  for (auto [skill, chance] : cases) EXPECT_FLOAT_EQ(AutoplayRider::BoostChance(skill, 0.5f), chance) << skill;
}

}  // namespace
