// Physics step and character controller cost on a track-sized scene.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace {

/// A 50 x 50 quad bowl, 100 units across: 5,000 triangles that keep the bodies on it.
std::shared_ptr<fw::MeshData> BowlMesh() {
  // The 51 x 51 vertices are stored row by row, so the vertex at column x and row z has index z *
  // 51 + x, which the index loop below relies on.
  auto m = std::make_shared<fw::MeshData>();
  constexpr int n = 50;
  constexpr float size = 100.0f;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) {
      float px = (static_cast<float>(x) / n - 0.5f) * size;
      float pz = (static_cast<float>(z) / n - 0.5f) * size;
      // Height grows with the square of the distance from the centre: 1.6 at x = 20, z = 0 and 20
      // at a corner, plus a ripple along x of up to 0.3 either way.
      m->positions.emplace_back(px, 0.004f * (px * px + pz * pz) + 0.3f * std::sin(px * 0.3f), pz);
      m->normals.emplace_back(0, 1, 0);
      m->uvs.emplace_back(static_cast<float>(x) / n, static_cast<float>(z) / n);
    }
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      uint32_t i = static_cast<uint32_t>(z * (n + 1) + x);
      uint32_t row = n + 1;
      // Quad 0 gives the triangles 0, 51, 1 and 1, 51, 52. In this order the cross product of a
      // triangle's edges points up.
      m->indices.insert(m->indices.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
    }
  return m;
}

struct TrackScene {
  fw::Engine engine;
  fw::PhysicsWorld* world = nullptr;
  fw::CharacterController* controller = nullptr;
  std::vector<fw::Rigidbody*> bodies;
  float angle = 0;
  static constexpr float kStep = 0.02f;

  TrackScene() {
    fw::AddPhysics(engine);
    // The lookup comes after AddPhysics, which sets up the system that this pointer borrows from
    // the engine.
    world = engine.GetSystem<fw::PhysicsWorld>();
    fw::World& w = engine.world();
    w.CreateObject("Track")->AddComponent<fw::MeshCollider>()->SetMesh(BowlMesh());
    fw::GameObject* player = w.CreateObject("Player");
    player->transform().SetPosition({20, 3, 0});
    controller = player->AddComponent<fw::CharacterController>();
    controller->center = {0, 1, 0};
    for (int i = 0; i < 8; ++i) {
      fw::GameObject* go = w.CreateObject("Body");
      // About an eighth of a turn per body, so the eight start evenly spread on a ring of radius
      // 12, with boxes at even i and spheres at odd i.
      float a = static_cast<float>(i) * 0.785f;
      go->transform().SetPosition({12 * std::cos(a), 4, 12 * std::sin(a)});
      if (i % 2) go->AddComponent<fw::SphereCollider>();
      else go->AddComponent<fw::BoxCollider>();
      bodies.push_back(go->AddComponent<fw::Rigidbody>());
    }
    // Two simulated seconds of settling, kept out of the measurement because the scene is built
    // before the timed loop.
    for (int i = 0; i < 100; ++i) Step();
  }

  void Move() {
    // Circle the bowl at 20 units/s, pressed down like the bike mover.
    angle += 20.0f * kStep / 20.0f;
    glm::vec3 p = controller->transform().position();
    // The tangent of the circle plus a pull to the centre that grows with distance. Height is left
    // out and the sum normalised, so a call asks for 0.4 units sideways whatever the pull.
    glm::vec3 forward = glm::normalize(glm::vec3(-std::sin(angle), 0, std::cos(angle)) - 0.05f * glm::vec3(p.x, 0, p.z));
    controller->Move(forward * (20.0f * kStep) + glm::vec3(0, -5.0f * kStep, 0));
  }

  void Step() {
    Move();
    // Keep the bodies busy: a resting body is cheap and the game's are not at rest.
    for (fw::Rigidbody* b : bodies)
      if (b->IsSleeping()) b->AddForce(glm::vec3(0, 3, 0) - 0.1f * b->position(), fw::ForceMode::VelocityChange);
    world->FixedStep(kStep);
  }
};

void BM_PhysicsStepTrack5kTrisController8Bodies(benchmark::State& state) {
  TrackScene scene;
  for (auto _ : state) scene.Step();
}
BENCHMARK(BM_PhysicsStepTrack5kTrisController8Bodies)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// The world is not stepped in the timed loop, so the bodies stay where the settling left them and
// only the controller's own work is measured.
void BM_CharacterControllerMove(benchmark::State& state) {
  TrackScene scene;
  for (auto _ : state) scene.Move();
}
BENCHMARK(BM_CharacterControllerMove)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
