#include <gtest/gtest.h>

#include <memory>

#include <glm/gtc/constants.hpp>

#include "engine/core/random.h"
#include "engine/render/null_renderer.h"
#include "engine/render/particle_system.h"
#include "support/test_context.h"

namespace {

using fw::ParticleSystem;

// Particles run only where a renderer collects frames: here the null renderer that counts
// them, as under --profile-time.
struct Watched : fw::testing::TestContext {
  Watched() { engine().AddSystem(std::make_unique<fw::NullRenderer>(engine())); }
};

// Long-lived particles so that the count is the number emitted.
ParticleSystem* Make(fw::testing::TestContext& ctx) {
  auto* p = ctx.SpawnWith<ParticleSystem>("Effect");
  // Runs that keep these values last about 3 s at the longest, so no particle dies and no loop
  // ends in them. A test about loops or the cap overrides the fields afterwards.
  p->startLifetime = 100;
  p->duration = 100;
  p->maxParticles = 100000;
  return p;
}

TEST(ParticleSystem, EmitsRatePerSecondOfGameTime) {
  struct Case {
    float rate;
    double seconds;
    size_t expected;
  } cases[] = {{0, 2.0, 0}, {10, 1.0, 10}, {30, 2.0, 60}, {2.5, 2.0, 5}, {1000, 0.5, 500}};
  for (const Case& c : cases) {
    Watched ctx;
    ParticleSystem* p = Make(ctx);
    p->rateOverTime = c.rate;
    ctx.Seconds(c.seconds);
    // The fractional remainder carries over between frames; allow one of rounding.
    EXPECT_NEAR(static_cast<double>(p->particleCount()), static_cast<double>(c.expected), 1.0) << "rate " << c.rate;
  }
}

TEST(ParticleSystem, RateSetEveryFrameFollowsASpeed) {
  Watched ctx;
  ParticleSystem* p = Make(ctx);
  // A rider speeding up linearly from 0 to 20 units/s over 2 s emits the area under the curve.
  for (int frame = 0; frame < 120; ++frame) {
    p->SetEmissionRate(20.0f * static_cast<float>(frame) / 120.0f);
    ctx.Frame();
  }
  EXPECT_NEAR(static_cast<double>(p->particleCount()), 20.0, 1.5);
  // At rest nothing more comes out.
  size_t before = p->particleCount();
  p->SetEmissionRate(0);
  ctx.Seconds(1.0);
  EXPECT_EQ(p->particleCount(), before);
}

TEST(ParticleSystem, BurstsFireAtTheirTimeAndAgainEveryLoop) {
  Watched ctx;
  ParticleSystem* p = Make(ctx);
  p->rateOverTime = 0;
  p->duration = 1.0f;
  p->bursts = {{0.0f, 30, 1, 0.01f}, {0.5f, 5, 3, 0.1f}};
  p->Stop(true);
  p->Play();  // the burst at 0 fires on Play
  EXPECT_EQ(p->particleCount(), 30u);
  p->Simulate(0.55f);
  EXPECT_EQ(p->particleCount(), 35u);
  p->Simulate(0.2f);  // cycles at 0.6 and 0.7
  EXPECT_EQ(p->particleCount(), 45u);
  p->Simulate(0.3f);  // wraps past 1.0: the burst at 0 again
  EXPECT_EQ(p->particleCount(), 75u);
}

TEST(ParticleSystem, OneShotStopsAndParticlesDie) {
  Watched ctx;
  auto* p = ctx.SpawnWith<ParticleSystem>("Muzzle");
  p->Stop(true);
  p->looping = false;
  p->duration = 0.1f;
  p->rateOverTime = 0;
  p->startLifetime = 0.2f;
  p->bursts = {{0.0f, 12, 1, 0.01f}};
  p->Play();
  EXPECT_TRUE(p->isPlaying());
  EXPECT_EQ(p->particleCount(), 12u);
  ctx.Seconds(0.15);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_TRUE(p->isAlive());
  ctx.Seconds(0.2);
  EXPECT_EQ(p->particleCount(), 0u);
  EXPECT_FALSE(p->isAlive());
  p->Play();  // a finished one-shot plays again
  EXPECT_EQ(p->particleCount(), 12u);
}

TEST(ParticleSystem, MaxParticlesStopAndClear) {
  Watched ctx;
  ParticleSystem* p = Make(ctx);
  p->maxParticles = 25;
  p->rateOverTime = 100;
  ctx.Seconds(1.0);
  EXPECT_EQ(p->particleCount(), 25u);
  p->Stop();
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(p->particleCount(), 25u);  // stopping keeps what is flying
  p->Clear();
  ctx.Seconds(1.0);
  EXPECT_EQ(p->particleCount(), 0u);
  p->gameObject()->SetActive(false);  // weather switched off
  p->gameObject()->SetActive(true);   // plays again on enable
  ctx.Seconds(0.1);
  EXPECT_GT(p->particleCount(), 0u);
}

TEST(ParticleSystem, RunOnlyWhereFramesAreCollectedAndNeverMoveTheGamesRandomStream) {
  enum class Viewer { None, NotCounting, Counting };
  float expectedDraw = fw::Random(fw::testing::TestContext::Defaults().seed).Value();
  for (Viewer viewer : {Viewer::None, Viewer::NotCounting, Viewer::Counting}) {
    fw::testing::TestContext ctx;
    if (viewer != Viewer::None) {
      auto* renderer = ctx.engine().AddSystem(std::make_unique<fw::NullRenderer>(ctx.engine()));
      renderer->SetCounting(viewer == Viewer::Counting);
    }
    ParticleSystem* p = Make(ctx);
    ctx.Seconds(1.0);
    p->Emit(3);
    // Ten a second, and the three.
    if (viewer == Viewer::Counting) EXPECT_NEAR(static_cast<double>(p->particleCount()), 13.0, 1.0);
    else EXPECT_EQ(p->particleCount(), 0u) << static_cast<int>(viewer);
    // What the game draws next is what it would have drawn with no effect at all.
    EXPECT_EQ(ctx.engine().random().Value(), expectedDraw) << static_cast<int>(viewer);
  }
}

TEST(ParticleSystem, SameSeedSameParticles) {
  auto run = [] {
    Watched ctx;
    ParticleSystem* p = Make(ctx);
    p->shape = fw::ParticleShape::Sphere;
    p->startSpeed = fw::FloatRange(1, 4);
    p->gravityModifier = 1;
    ctx.Seconds(1.0);
    std::vector<glm::vec3> out;
    for (const auto& q : p->particles()) out.push_back(q.position);
    return out;
  };
  auto a = run(), b = run();
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

TEST(ParticleSystem, WorldSpaceParticlesFallAndStayBehindAMovingEmitter) {
  Watched ctx;
  ParticleSystem* p = Make(ctx);
  p->Stop(true);
  p->simulationSpace = fw::SimulationSpace::World;
  p->startSpeed = 0;
  p->shapeRadius = 0;
  p->gravityModifier = 1;
  p->rateOverTime = 0;
  p->Play();
  p->Emit(1);
  p->transform().SetPosition({100, 0, 0});
  p->Simulate(1.0f);
  const fw::Particle& q = p->particles().at(0);
  EXPECT_NEAR(q.position.x, 0.0f, 1e-4);
  EXPECT_NEAR(q.position.y, -9.81f, 1e-3);
  EXPECT_EQ(p->SimulationToWorld(), glm::mat4(1));
}

TEST(ParticleSystem, SizeAndColourOverLifetime) {
  Watched ctx;
  ParticleSystem* p = ctx.SpawnWith<ParticleSystem>("Fx");
  p->sizeOverLifetime = {1.0f, 0.0f};
  p->colorOverLifetime = {{1, 1, 1, 1}, {1, 0, 0, 1}, {1, 0, 0, 0}};
  fw::Particle q;
  q.lifetime = 2;
  q.startSize = 4;
  q.age = 1;
  EXPECT_FLOAT_EQ(p->SizeOf(q), 2.0f);
  EXPECT_EQ(p->ColorOf(q), glm::vec4(1, 0, 0, 1));
  q.age = 1.5f;
  EXPECT_NEAR(p->ColorOf(q).a, 0.5f, 1e-6);
}

TEST(ParticleSystem, SceneFieldsTakeRangesAndBursts) {
  Watched ctx;
  auto ok = ctx.Load({{"objects",
                       {{{"name", "Rain"},
                         {"components",
                          {{{"type", "ParticleSystem"}, {"startSpeed", {2, 6}}, {"startSize", 0.5},
                            {"bursts", {{{"time", 0.5}, {"count", 7}}}}}}}}}}});
  ASSERT_TRUE(ok) << ok.error();
  auto* p = ctx.world().FindObjectOfType<ParticleSystem>();
  EXPECT_FLOAT_EQ(p->startSpeed.min, 2);
  EXPECT_FLOAT_EQ(p->startSpeed.max, 6);
  EXPECT_FLOAT_EQ(p->startSize.max, 0.5f);
  ASSERT_EQ(p->bursts.size(), 1u);
  EXPECT_EQ(p->bursts[0].count, 7);
  auto bad = ctx.Load({{"objects", {{{"components", {{{"type", "ParticleSystem"}, {"bursts", {{{"when", 1}}}}}}}}}}});
  EXPECT_FALSE(bad);
  // A count no int holds (cast, it is undefined) or a fraction of a particle.
  for (double count : {1e30, -1.0, 2.5}) {
    auto r = ctx.Load({{"objects", {{{"components", {{{"type", "ParticleSystem"}, {"bursts", {{{"count", count}}}}}}}}}}});
    ASSERT_FALSE(r) << count;
    EXPECT_NE(r.error().find("bursts: expected a whole number from 0 to 1000000 for burst \"count\""), std::string::npos) << r.error();
  }
}

}  // namespace

namespace {
bool SameColour(const glm::vec4& a, const glm::vec4& b) { return glm::all(glm::lessThan(glm::abs(a - b), glm::vec4(1e-6f))); }
}  // namespace

// Confetti: each piece is one colour of the palette and one of the pieces, keeps spinning and
// tumbling at its own rate, and floats down at the speed that drag and gravity balance at.
TEST(ParticleSystem, ConfettiPiecesTakeThePaletteSpinTumbleAndFloatDown) {
  Watched ctx;
  ParticleSystem* p = Make(ctx);
  p->simulationSpace = fw::SimulationSpace::World;
  p->rateOverTime = 0;
  p->startSpeed = 0;
  p->colorPalette = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  p->pieces = {fw::ParticlePiece::Rectangle, fw::ParticlePiece::Triangle};
  p->startRotation = {0, 360};
  p->rotationSpeed = {-200, 200};
  p->flipSpeed = {1, 2};
  p->aspect = {1, 3};
  p->gravityModifier = 0.4f;
  p->drag = 2.0f;
  p->Emit(300);
  int colours[3] = {}, pieces[4] = {};
  for (const fw::Particle& q : p->particles()) {
    for (int c = 0; c < 3; ++c) colours[c] += SameColour(q.startColor, p->colorPalette[c]);
    pieces[static_cast<int>(q.piece)]++;
    EXPECT_GE(q.aspect, 1.0f);
    EXPECT_LE(q.aspect, 3.0f);
  }
  for (int c : colours) EXPECT_GT(c, 50) << "each colour of the palette is used";
  EXPECT_EQ(colours[0] + colours[1] + colours[2], 300) << "and only those";
  EXPECT_EQ(pieces[0] + pieces[2], 0);
  EXPECT_GT(pieces[1], 100);
  EXPECT_GT(pieces[3], 100);

  std::vector<fw::Particle> start = p->particles();
  for (int i = 0; i < 180; ++i) p->Simulate(1.0f / 60.0f);
  const float terminal = 9.81f * 0.4f / 2.0f;
  for (size_t i = 0; i < start.size(); ++i) {
    const fw::Particle &a = start[i], &b = p->particles()[i];
    EXPECT_NEAR(b.rotation - a.rotation, a.angularVelocity * 3.0f, 1e-3f);
    EXPECT_NEAR(b.flipPhase - a.flipPhase, a.flipSpeed * 3.0f, 1e-3f);
    EXPECT_NEAR(b.velocity.y, -terminal, 0.04f * terminal) << "falls at the speed drag allows, not faster";
  }

  // Drawn for a camera looking down -z: the quad narrows as the piece turns edge-on and darkens
  // with it, never to nothing; its height is the size times its aspect; the spin turns both.
  fw::Particle q = start[0];
  q.rotation = 0;
  q.aspect = 2;
  q.flipSpeed = 1;
  const glm::vec3 right(1, 0, 0), up(0, 1, 0);
  struct Turn {
    float phase, width, shade;
  } turns[] = {{0, 1, 1}, {glm::pi<float>() / 3, 0.5f, 0.775f}, {glm::half_pi<float>(), 0.12f, 0.55f}};
  for (const Turn& t : turns) {
    q.flipPhase = t.phase;
    fw::ParticleQuad quad = p->QuadOf(q, right, up);
    float half = p->SizeOf(q) * 0.5f;
    EXPECT_NEAR(glm::length(quad.ax), half * t.width, 1e-4f) << t.phase;
    EXPECT_NEAR(glm::length(quad.ay), half * 2, 1e-4f);
    EXPECT_NEAR(quad.shade, t.shade, 1e-4f);
  }
  q.flipPhase = 0;
  q.rotation = glm::half_pi<float>();
  fw::ParticleQuad turned = p->QuadOf(q, right, up);
  EXPECT_NEAR(turned.ax.y, p->SizeOf(q) * 0.5f, 1e-4f);
  EXPECT_NEAR(turned.ay.x, -p->SizeOf(q), 1e-4f);
}
