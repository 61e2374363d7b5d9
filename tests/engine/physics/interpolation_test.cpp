#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/character_controller.h"
#include "physics_test_util.h"

namespace fw::testing {
namespace {

/// What game code and the drawing side see of its object each frame: the pose in Update (and
/// in FixedUpdate) and the pose in LateUpdate, which is what cameras and the renderer use.
class PoseProbe : public Component {
  FW_COMPONENT(PoseProbe)
 public:
  std::vector<glm::vec3> updated, drawn, fixed;
  std::vector<glm::vec3> simulated;  // the body's own pose during Update
  glm::vec3 controllerVelocity{0};
  glm::vec3 kinematicVelocity{0};
  int teleportAtFrame = -1;
  glm::vec3 teleportTo{0};

  void FixedUpdate() override {
    fixed.push_back(transform().position());
    if (auto* cc = GetComponent<CharacterController>()) cc->Move(controllerVelocity * time().deltaTime);
    if (auto* rb = GetComponent<Rigidbody>(); rb && rb->isKinematic())
      rb->MovePosition(rb->position() + kinematicVelocity * time().deltaTime);
  }
  void Update() override {
    if (static_cast<int>(updated.size()) == teleportAtFrame) transform().SetPosition(teleportTo);
    updated.push_back(transform().position());
    if (auto* rb = GetComponent<Rigidbody>()) simulated.push_back(rb->position());
  }
  void LateUpdate() override { drawn.push_back(transform().position()); }
};
FW_REGISTER_COMPONENT(PoseProbe)

constexpr float kSpeed = 6.0f;        // units per second along x
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kStep = 0.02f;        // the default physics step: 50 Hz under 60 Hz frames

PoseProbe* MovingBall(TestContext& ctx, RigidbodyInterpolation mode) {
  Rigidbody* rb = Ball(ctx, "Ball", {0, 5, 0});
  rb->SetUseGravity(false);
  rb->SetDrag(0);
  rb->SetVelocity({kSpeed, 0, 0});
  rb->interpolation = mode;
  return rb->gameObject()->AddComponent<PoseProbe>();
}

PoseProbe* KinematicMover(TestContext& ctx, RigidbodyInterpolation mode) {
  Rigidbody* rb = Ball(ctx, "Platform", {0, 5, 0});
  rb->SetKinematic(true);
  rb->interpolation = mode;
  auto* probe = rb->gameObject()->AddComponent<PoseProbe>();
  probe->kinematicVelocity = {kSpeed, 0, 0};
  return probe;
}

PoseProbe* MovingController(TestContext& ctx, RigidbodyInterpolation mode) {
  GameObject* go = ctx.Spawn("Rider");
  go->transform().SetPosition({0, 5, 0});
  auto* cc = go->AddComponent<CharacterController>();
  cc->interpolation = mode;
  auto* probe = go->AddComponent<PoseProbe>();
  probe->controllerVelocity = {kSpeed, 0, 0};
  return probe;
}

// Distance along x covered between consecutive drawn frames, once two steps have given the
// object a pose history to draw between.
std::vector<float> FrameAdvances(const std::vector<glm::vec3>& drawn, float step = kStep) {
  std::vector<float> out;
  for (auto i = static_cast<size_t>(std::ceil(2 * step / kFrame)) + 1; i < drawn.size(); ++i) out.push_back(drawn[i].x - drawn[i - 1].x);
  return out;
}

TEST(PoseInterpolation, SteadyMotionIsDrawnEvenlyPerFrameWhileGameCodeReadsTheSimulatedPose) {
  struct Case {
    const char* what;
    PoseProbe* (*make)(TestContext&, RigidbodyInterpolation);
    RigidbodyInterpolation mode;
    bool even;
    float step = kStep;
  } cases[] = {
      {"rigid body, interpolated", MovingBall, RigidbodyInterpolation::Interpolate, true},
      {"rigid body, not interpolated", MovingBall, RigidbodyInterpolation::None, false},
      {"controller moved in FixedUpdate, interpolated", MovingController, RigidbodyInterpolation::Interpolate, true},
      {"kinematic body moved in FixedUpdate, interpolated", KinematicMover, RigidbodyInterpolation::Interpolate, true},
      {"kinematic body moved in FixedUpdate, not interpolated", KinematicMover, RigidbodyInterpolation::None, false},
      {"controller moved in FixedUpdate, not interpolated", MovingController, RigidbodyInterpolation::None, false},
      // A weak device's 20 Hz: three frames a step, still drawn evenly.
      {"rigid body at 20 Hz, interpolated", MovingBall, RigidbodyInterpolation::Interpolate, true, 0.05f},
      {"controller at 20 Hz, interpolated", MovingController, RigidbodyInterpolation::Interpolate, true, 0.05f},
      {"rigid body at 20 Hz, not interpolated", MovingBall, RigidbodyInterpolation::None, false, 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestContext ctx{TestContextOptions{.physics = true}};
    ctx.time().fixedDeltaTime = c.step;
    PoseProbe* probe = c.make(ctx, c.mode);
    ctx.Frames(120);
    std::vector<float> advances = FrameAdvances(probe->drawn, c.step);
    ASSERT_GT(advances.size(), 100u);
    float lo = *std::min_element(advances.begin(), advances.end());
    float hi = *std::max_element(advances.begin(), advances.end());
    if (c.even) {
      // Every frame the same distance, speed times frame time, on a straight line.
      EXPECT_NEAR(lo, kSpeed * kFrame, 1e-3f);
      EXPECT_NEAR(hi, kSpeed * kFrame, 1e-3f);
      for (const glm::vec3& p : probe->drawn) {
        EXPECT_NEAR(p.y, 5.0f, 1e-4f);
        EXPECT_NEAR(p.z, 0.0f, 1e-4f);
      }
    } else {
      // Drawn at the last step: frames without a step stand still, the others jump a step.
      EXPECT_NEAR(lo, 0.0f, 1e-4f);
      EXPECT_NEAR(hi, kSpeed * c.step, 1e-3f);
    }
    // Update and FixedUpdate read the simulated pose, a whole number of steps along the
    // line; the drawn pose trails it by at most one step.
    for (size_t i = 0; i < probe->updated.size(); ++i) {
      float steps = probe->updated[i].x / (kSpeed * c.step);
      EXPECT_NEAR(steps, std::round(steps), 1e-3f) << "frame " << i;
      if (i < probe->simulated.size()) {
        EXPECT_NEAR(probe->updated[i].x, probe->simulated[i].x, 1e-4f);
      }
      float lag = probe->updated[i].x - probe->drawn[i].x;
      EXPECT_GE(lag, -1e-4f);
      EXPECT_LE(lag, kSpeed * c.step + 1e-4f);
    }
    for (const glm::vec3& p : probe->fixed) {
      float steps = p.x / (kSpeed * c.step);
      EXPECT_NEAR(steps, std::round(steps), 1e-3f);
    }
  }
}

TEST(PoseInterpolation, AMoveByGameCodeIsDrawnWhereItWasPutAndBodiesAtRestAreLeftAlone) {
  uint64_t restingChanges[2] = {0, 0};
  for (RigidbodyInterpolation mode : {RigidbodyInterpolation::Interpolate, RigidbodyInterpolation::None}) {
    TestContext ctx{TestContextOptions{.physics = true}};
    PoseProbe* probe = MovingBall(ctx, RigidbodyInterpolation::Interpolate);
    probe->teleportAtFrame = 30;
    probe->teleportTo = {100, 5, 0};
    Rigidbody* resting = Ball(ctx, "Resting", {0, -20, 0});
    resting->SetUseGravity(false);
    resting->interpolation = mode;
    ctx.Frames(10);
    uint64_t before = resting->transform().version();
    ctx.Frames(40);
    restingChanges[mode == RigidbodyInterpolation::None ? 1 : 0] = resting->transform().version() - before;
    // No sweep from the old place: the frame of the move shows the new one, and motion goes
    // on evenly from there.
    EXPECT_FLOAT_EQ(probe->drawn[30].x, 100.0f);
    for (size_t i = 32; i < probe->drawn.size(); ++i) {
      EXPECT_GT(probe->drawn[i].x, 100.0f);
      EXPECT_NEAR(probe->drawn[i].x - probe->drawn[i - 1].x, kSpeed * kFrame, 1e-3f) << "frame " << i;
    }
  }
  // A body that does not move is not written to by the drawing side (nor woken or re-placed).
  EXPECT_EQ(restingChanges[0], restingChanges[1]);
}

}  // namespace
}  // namespace fw::testing
