#include <gtest/gtest.h>

#include <memory>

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
