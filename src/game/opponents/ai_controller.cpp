/*
 * Carries one rider along its spline at a pace tied to the player's distance, until a hit hands it
 * to the physics. Start draws the rider's speeds; after that, each fixed step of a started race
 * runs from distance to target speed to follower step to rank refresh. StopAndHit cuts that path
 * by disabling the follower, which SetSpeed checks first, while the distance and rank refresh go
 * on. The camera test in LateUpdate is independent of all this and runs before, during and after
 * the race.
 */
#include "game/opponents/ai_controller.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline_follower.h"
#include "game/opponents/ai_brain.h"
#include "game/race/game_manager.h"
#include "game/race/rotation_controller.h"
#include "game/race/scene_calls.h"

void AiController::Describe(fw::TypeBuilder<AiController>& t) {
  t.Field("rb", &AiController::rb)
      .Field("hitPower", &AiController::hitPower)
      .Field("torquePower", &AiController::torquePower)
      .Field("rotationController", &AiController::rotationController)
      .Field("splineFollower", &AiController::splineFollower)
      .Field("distance", &AiController::distance)
      .Field("aiPlayer", &AiController::aiPlayer)
      .Field("aiRagdoll", &AiController::aiRagdoll)
      .Field("caHit", &AiController::caHit)
      .Field("slowSpeed", &AiController::slowSpeed)
      .Field("acceleration", &AiController::acceleration)
      .Field("normalSpeed", &AiController::normalSpeed)
      .Field("highSpeed", &AiController::highSpeed)
      .Field("cameraClearance", &AiController::cameraClearance, fw::AtLeast(0))
      .Method("SetAISpeed", &AiController::SetAISpeed)
      .Method("SetSpeed", &AiController::SetSpeed)
      .Method("StopAndHit", &AiController::StopAndHit)
      .Method("StopAI", &AiController::StopAI)
      .Method("AddForce", &AiController::AddForce)
      .Method("RagdollHit", &AiController::RagdollHit);
}
FW_REGISTER_COMPONENT(AiController)

namespace {
// Methods of other managers this file calls by name.
namespace Calls {
const SceneCalls::Method HitSound{"AudioManager", "HitSound"};
const SceneCalls::Method PlayerHit{"AudioMixerManager", "PlayerHit"};
}  // namespace Calls
}  // namespace

void AiController::Start() {
  SetAISpeed(false);
  m_drawn = true;
}

void AiController::FixedUpdate() {
  GameManager* gm = GameManager::instance.Get();
  if (gm && gm->gameStart) CheckPlayerDistance();
}

// After the frame's updates: the camera and the riders stand where this frame draws them.
void AiController::LateUpdate() { UpdateCameraClearance(); }

void AiController::UpdateCameraClearance() {
  // With no main camera or no box this stays false, so meshes hidden earlier come back.
  bool inside = false;
  fw::Camera* cam = fw::Camera::main();
  fw::BoxCollider* box = GetComponent<fw::BoxCollider>();
  if (cam && box) {
    // Testing in the rider's own space lets a turned rider be checked with plain per-axis
    // comparisons.
    glm::vec3 local = transform().InverseTransformPoint(cam->transform().position());
    // The box is in the rider's local units; the clearance is in metres along each axis.
    glm::vec3 scale = transform().lossyScale();
    glm::vec3 grow(0);
    // Dividing by the scale turns metres into local units: 0.4 m at scale 2 is 0.2. An axis scaled
    // to nearly nothing gets no growth, which avoids a division by zero.
    for (int i = 0; i < 3; ++i) grow[i] = std::abs(scale[i]) > 1e-6f ? cameraClearance / std::abs(scale[i]) : 0.0f;
    glm::vec3 half = 0.5f * glm::abs(box->size()) + grow;
    glm::vec3 d = glm::abs(local - box->center());
    inside = d.x <= half.x && d.y <= half.y && d.z <= half.z;
  }
  // Only a crossing of the boundary touches the renderers. Collecting again while already inside
  // would find them all off and add nothing, so the work is done once per entry and once per exit.
  if (inside == m_hiddenFromCamera) return;
  m_hiddenFromCamera = inside;
  if (inside) {
    for (fw::MeshRenderer* r : gameObject()->GetComponentsInChildren<fw::MeshRenderer>(true)) {
      if (!r->enabled()) continue;
      r->SetEnabled(false);
      m_hiddenRenderers.emplace_back(r);
    }
  } else {
    for (fw::Ref<fw::MeshRenderer>& ref : m_hiddenRenderers)
      if (fw::MeshRenderer* r = ref.Get()) r->SetEnabled(true);
    m_hiddenRenderers.clear();
  }
}

// Replaces both speeds with random draws based on their current values, so a call after Start
// works on this rider's own speeds, not on the level's base. Without the booster a normalSpeed of
// 40 becomes 20 to 41; with it, a drawn 30 drops to between 15 and 20. slowSpeed is left as it is.
void AiController::SetAISpeed(bool isBooster) {
  fw::Random& random = engine().random();
  const float n = normalSpeed, h = highSpeed;
  if (isBooster) {
    normalSpeed = random.Range(0.5f * n, n / 1.5f);
    highSpeed = random.Range(0.5f * h, h / 1.5f);
  } else {
    normalSpeed = random.Range(0.5f * n, n + 1.0f);
    highSpeed = random.Range(0.5f * h, h + 1.0f);
  }
}

void AiController::CheckPlayerDistance() {
  AiBrain* brain = AiBrain::instance.Get();
  fw::GameObject* player = brain ? brain->player.Get() : nullptr;
  // Without a player the last distance stays in force, so the rider keeps its pace.
  if (player) distance = glm::distance(player->transform().position(), transform().position());
  SetSpeed(distance);
  // Comes after SetSpeed, so the rank is refreshed once this rider has moved, though with the
  // distance measured before the move.
  if (brain) brain->UpdateRank(distance);
}

// Both limits are exclusive: 9.9 gives highSpeed, exactly 10 gives normalSpeed and exactly 30
// gives slowSpeed.
float AiController::TargetSpeed(float d) const { return d < 10.0f ? highSpeed : d < 30.0f ? normalSpeed : slowSpeed; }

// Also advances the rider by one time step, so a second call within the same step would move it
// twice.
void AiController::SetSpeed(float d) {
  fw::SplineFollower* follower = splineFollower.Get();
  if (!follower || !follower->enabled()) return;
  const double dt = time().deltaTime;
  const double target = TargetSpeed(d);
  const double maxChange = static_cast<double>(acceleration) * dt;
  double speed = follower->followSpeed;
  // Lands exactly on the target once it is within reach, instead of swinging around it. With
  // acceleration 5 and a step of 0.02 s the change is at most 0.1: 5 heads for 8 through 5.1, and
  // 7.95 becomes 8.
  speed = std::abs(target - speed) <= maxChange ? target : speed + (target > speed ? maxChange : -maxChange);
  follower->followSpeed = speed;
  follower->Follow(dt);
}

void AiController::StopAndHit() {
  // Further contacts after the first must not spawn another rag-doll or push again.
  if (caHit) return;
  caHit = true;
  fw::Log::Debug("Hit");
  SceneCalls::Call(Calls::HitSound);
  // The knock is the game's one hit: the mixer dips into its authored hit snapshot and back.
  SceneCalls::Call(Calls::PlayerHit);
  gameObject()->SetLayer(kKnockedLayer);
  // The follower has to be off before the body is pushed, or the next fixed step would put the
  // rider back on its spline.
  StopAI();
  AddForce();
}

void AiController::StopAI() {
  if (RotationController* rc = rotationController.Get()) rc->SetEnabled(false);
  if (fw::SplineFollower* follower = splineFollower.Get()) follower->SetEnabled(false);
}

void AiController::AddForce() {
  if (fw::GameObject* model = aiPlayer.Get()) model->SetActive(false);
  // Runs before the body check, so a rider without a rigid body still gets its rag-doll.
  RagdollHit();
  fw::Rigidbody* body = rb.Get();
  if (!body) {
    fw::Log::Warning("opponent {}: no rigid body to push", gameObject()->name);
    return;
  }
  // The track carried the body kinematically; from here on the physics does.
  if (body->isKinematic()) body->SetKinematic(false);
  body->SetUseGravity(true);
  glm::vec3 forward = transform().forward();
  // Normalising a zero vector would give NaN, which would then reach the physics.
  if (glm::dot(forward, forward) > 1e-12f) forward = glm::normalize(forward);
  body->AddForce(forward * hitPower, fw::ForceMode::Impulse);
  fw::Random& random = engine().random();
  float a = static_cast<float>(random.RangeInclusive(-1, 0));
  float b = static_cast<float>(random.RangeInclusive(-1, 0));
  // a and b are each -1 or 0, so there are four possible spin axes; the fixed 1 in x keeps the
  // length above zero.
  body->AddTorque(glm::normalize(glm::vec3(1.0f, a, b)) * torquePower, fw::ForceMode::Impulse);
}

void AiController::RagdollHit() {
  if (aiRagdoll.empty()) {
    fw::Log::Warning("opponent {}: no rag-doll template", gameObject()->name);
    return;
  }
  fw::SpawnPose pose;
  pose.position = transform().position();
  // This is the identity rotation (w comes first), so the rag-doll does not take over the rider's
  // heading; only the push below follows it.
  pose.rotation = glm::quat(1, 0, 0, 0);
  auto spawned = engine().scenes().loader().InstantiatePrefab(aiRagdoll, nullptr, pose);
  if (!spawned) {
    fw::Log::Error("opponent {}: rag-doll {}: {}", gameObject()->name, aiRagdoll, spawned.error());
    return;
  }
  m_ragdoll = spawned.value();
  std::vector<fw::Rigidbody*> bodies = spawned.value()->GetComponentsInChildren<fw::Rigidbody>(true);
  if (bodies.empty()) fw::Log::Warning("opponent {}: rag-doll {} has no rigid bodies", gameObject()->name, aiRagdoll);
  const glm::vec3 forward = transform().forward();
  fw::Random& random = engine().random();
  for (fw::Rigidbody* body : bodies) {
    body->SetKinematic(false);
    float u = random.Range(0.3f, 0.5f);
    // Tilts the push upwards: for a level forward of length 1, u from 0.3 to 0.5 means roughly 17
    // to 27 degrees.
    glm::vec3 push = forward + u * glm::vec3(0, 1, 0);
    if (glm::dot(push, push) > 1e-12f) push = glm::normalize(push);
    body->AddForce(push * hitPower * 2.0f, fw::ForceMode::Impulse);
    // Drawn anew for each body, so the parts of the rag-doll spin differently.
    float v = random.Range(-1.0f, 1.0f);
    float w = random.Range(-1.0f, 1.0f);
    body->AddTorque(glm::normalize(glm::vec3(1.0f, v, w)) * torquePower, fw::ForceMode::Impulse);
  }
}

void AiController::AICollision(fw::Component*) {}
