#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/math/animation_curve.h"
#include "support/test_context.h"

// A scene component with a curve field, as a game component would declare one.
class CurveHolder : public fw::Component {
  FW_COMPONENT(CurveHolder)
 public:
  fw::AnimationCurve curve;
  static void Describe(fw::TypeBuilder<CurveHolder>& t) { t.Field("curve", &CurveHolder::curve); }
};
FW_REGISTER_COMPONENT(CurveHolder)

namespace fw::testing {
namespace {

struct NoContext : FieldContext {
  Object* Resolve(std::string_view) const override { return nullptr; }
  std::string Where() const override { return "here: "; }
};

AnimationCurve Parse(const char* text) {
  AnimationCurve c;
  NoContext ctx;
  Status s = FieldTraits<AnimationCurve>::Read(nlohmann::json::parse(text), c, ctx);
  EXPECT_TRUE(s) << s.error();
  return c;
}

struct Sample {
  float time;
  float expected;
};

TEST(AnimationCurve, HermiteBetweenKeysAndClampedOutside) {
  // 0 → 2 over [1, 3] with slope 1 leaving the first key and flat arrival: at the middle
  // h00·0 + h10·dt·1 + h01·2 + h11·dt·0 = 0.125·2 + 0.5·2 = 1.25.
  AnimationCurve c({{3, 2, 0, 0}, {1, 0, 0, 1}});
  for (Sample s : {Sample{-5, 0}, Sample{1, 0}, Sample{2, 1.25f}, Sample{3, 2}, Sample{9, 2},
                   Sample{std::numeric_limits<float>::quiet_NaN(), 0}})
    EXPECT_NEAR(c.Evaluate(s.time), s.expected, 1e-5f) << "at " << s.time;
}

TEST(AnimationCurve, ShapesEmptyAndSteps) {
  EXPECT_TRUE(AnimationCurve().empty());
  EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);
  EXPECT_NEAR(AnimationCurve::Linear(0, 10, 2, 20).Evaluate(0.5f), 12.5f, 1e-4f);
  EXPECT_NEAR(AnimationCurve::EaseInOut(0, 0, 1, 1).Evaluate(0.25f), 0.15625f, 1e-5f);  // smoothstep
  float inf = std::numeric_limits<float>::infinity();
  AnimationCurve step({{0, 1, 0, inf}, {1, 5, 0, 0}});
  EXPECT_EQ(step.Evaluate(0.99f), 1.0f);
  // Two keys at one time make a jump, taken when the time is reached.
  AnimationCurve jump({{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 4, 0, 0}, {2, 4, 0, 0}});
  EXPECT_EQ(jump.Evaluate(0.999f), 0.0f);
  EXPECT_EQ(jump.Evaluate(1.5f), 4.0f);
  AnimationCurve added;
  added.AddKey({2, 1, 0, 0});
  EXPECT_EQ(added.AddKey({1, 0, 0, 0}), 0u);
  EXPECT_EQ(added.startTime(), 1.0f);
}

TEST(AnimationCurve, ReadsKeysFromJson) {
  AnimationCurve full = Parse(R"([{"time": 1, "value": 0, "outTangent": 1, "inTangent": 0}, [3, 2, 0, 0]])");
  EXPECT_NEAR(full.Evaluate(2), 1.25f, 1e-5f);
  // Left-out tangents follow the straight line to the neighbour on that side.
  AnimationCurve points = Parse(R"({"keys": [[0, 0], [1, 10], [3, 10]]})");
  EXPECT_NEAR(points.Evaluate(0.5f), 5.0f, 1e-4f);
  EXPECT_NEAR(points.Evaluate(2.0f), 10.0f, 1e-4f);
  EXPECT_TRUE(Parse("[]").empty());
}

TEST(AnimationCurve, BadKeysNameWhereAndWhat) {
  struct Bad {
    const char* json;
    const char* mentions;
  };
  for (Bad b : {Bad{R"([[0, 0], [1]])", "key 1"}, Bad{R"([[1, 0], [0, 1]])", "before"},
                Bad{R"([{"time": 0}])", "time and value"}, Bad{R"([{"time": 0, "value": 1, "slope": 2}])", "slope"},
                Bad{R"([[0, "x"]])", "value"}, Bad{R"(0.5)", "curve keys"}, Bad{R"({"points": []})", "keys"}}) {
    AnimationCurve c = AnimationCurve::Constant(0, 1, 7);
    NoContext ctx;
    Status s = FieldTraits<AnimationCurve>::Read(nlohmann::json::parse(b.json), c, ctx);
    ASSERT_FALSE(s) << b.json;
    EXPECT_NE(s.error().find("here: "), std::string::npos) << s.error();
    EXPECT_NE(s.error().find(b.mentions), std::string::npos) << s.error();
    EXPECT_EQ(c.Evaluate(0.5f), 7.0f) << "a failed read leaves the field as it was";
  }
}

TEST(AnimationCurve, IsAComponentFieldInSceneFiles) {
  TestContext ctx;
  auto loaded = ctx.Load(nlohmann::json::parse(
      R"({"objects": [{"name": "Bike", "components": [{"type": "CurveHolder", "curve": [[0, 0], [10, 1]]}]}]})"));
  ASSERT_TRUE(loaded) << loaded.error();
  auto* holder = ctx.world().Find("Bike")->GetComponent<CurveHolder>();
  EXPECT_NEAR(holder->curve.Evaluate(5), 0.5f, 1e-5f);
}

}  // namespace
}  // namespace fw::testing
