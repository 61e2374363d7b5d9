/*
 * Checks the easing curves against a table of known values and the ease names against their
 * parser. Each table row becomes its own test through EaseAt, and a failure prints the ease and
 * the time.
 */
#include <gtest/gtest.h>

#include "engine/tween/ease.h"

namespace {

// One row: the eased value expected at time t. It may leave the range 0 to 1, as the Back eases
// overshoot: InBack at 0.5 gives -0.0876975, and OutBack mirrors it to 1.0876975. For InOutQuad at
// 0.75 the sum is 1 - 2 * 0.25 * 0.25 = 0.875.
struct EaseCase {
  fw::Ease ease;
  float t;
  float expected;
};

class EaseAt : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseAt, KnownPoints) {
  const EaseCase& c = GetParam();
  EXPECT_NEAR(fw::EvaluateEase(c.ease, c.t), c.expected, 1e-5f) << fw::EaseName(c.ease) << " at " << c.t;
}

using fw::Ease;
// Every ease starts at 0 and ends at 1; the interior points are worked out by hand.
INSTANTIATE_TEST_SUITE_P(
    Eases, EaseAt,
    ::testing::Values(
        EaseCase{Ease::Linear, 0, 0}, EaseCase{Ease::Linear, 0.5f, 0.5f}, EaseCase{Ease::Linear, 1, 1},
        EaseCase{Ease::Linear, 0.25f, 0.25f},
        EaseCase{Ease::InQuad, 0, 0}, EaseCase{Ease::InQuad, 0.5f, 0.25f}, EaseCase{Ease::InQuad, 1, 1},
        EaseCase{Ease::InQuad, 0.3f, 0.09f},
        EaseCase{Ease::OutQuad, 0, 0}, EaseCase{Ease::OutQuad, 0.5f, 0.75f}, EaseCase{Ease::OutQuad, 1, 1},
        EaseCase{Ease::OutQuad, 0.3f, 0.51f},
        EaseCase{Ease::InOutQuad, 0, 0}, EaseCase{Ease::InOutQuad, 0.5f, 0.5f}, EaseCase{Ease::InOutQuad, 1, 1},
        EaseCase{Ease::InOutQuad, 0.25f, 0.125f}, EaseCase{Ease::InOutQuad, 0.75f, 0.875f},
        EaseCase{Ease::InSine, 0, 0}, EaseCase{Ease::InSine, 0.5f, 0.2928932f}, EaseCase{Ease::InSine, 1, 1},
        EaseCase{Ease::OutSine, 0, 0}, EaseCase{Ease::OutSine, 0.5f, 0.7071068f}, EaseCase{Ease::OutSine, 1, 1},
        EaseCase{Ease::OutSine, 1.0f / 3.0f, 0.5f},
        EaseCase{Ease::InOutSine, 0, 0}, EaseCase{Ease::InOutSine, 0.5f, 0.5f}, EaseCase{Ease::InOutSine, 1, 1},
        EaseCase{Ease::InOutSine, 0.25f, 0.1464466f},
        EaseCase{Ease::InBack, 0, 0}, EaseCase{Ease::InBack, 0.5f, -0.0876975f}, EaseCase{Ease::InBack, 1, 1},
        EaseCase{Ease::OutBack, 0, 0}, EaseCase{Ease::OutBack, 0.5f, 1.0876975f}, EaseCase{Ease::OutBack, 1, 1},
        EaseCase{Ease::InOutBack, 0, 0}, EaseCase{Ease::InOutBack, 0.5f, 0.5f}, EaseCase{Ease::InOutBack, 1, 1},
        EaseCase{Ease::InOutBack, 0.25f, -0.0996818f}, EaseCase{Ease::InOutBack, 0.75f, 1.0996818f}));

TEST(EaseNames, RoundTripAndRejectUnknown) {
  // The loop takes InOutBack as the last ease and the values from 0 up to it as unbroken; an ease
  // added after it would not be tested here.
  for (int i = 0; i <= static_cast<int>(Ease::InOutBack); ++i) {
    auto e = static_cast<Ease>(i);
    EXPECT_EQ(fw::ParseEase(fw::EaseName(e)), e);
  }
  EXPECT_FALSE(fw::ParseEase("OutBounce").has_value());
  // Names match by exact case, so "outquad" is refused although OutQuad exists.
  EXPECT_FALSE(fw::ParseEase("outquad").has_value());
}

}  // namespace
