/*
 * Start looks for the ride file in the data folder and hands its path to SpawnFrom, which loads
 * the samples, moves them aside, spawns the prefab at the first one and strips the copy down to
 * something that only replays. The ride is checked before anything is spawned, so a bad file
 * leaves nothing in the world to clean up. The bicycle controller found in the copy then takes
 * over the samples and is kept as the ghost.
 */
#include "game/bike_rig/ride_ghost.h"

#include <filesystem>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "game/bike_rig/bicycle_controller.h"
#include "game/bike_rig/bicycle_sounds.h"
#include "game/bike_rig/bicycle_status.h"
#include "game/bike_rig/bicycle_wheel_contact.h"

void RideGhost::Describe(fw::TypeBuilder<RideGhost>& t) {
  t.Field("rideFile", &RideGhost::rideFile)
      .Field("ghostPrefab", &RideGhost::ghostPrefab)
      .Field("offset", &RideGhost::offset)
      .Field("opacity", &RideGhost::opacity, fw::Between(0, 1));
}
FW_REGISTER_COMPONENT(RideGhost)

void RideGhost::Start() {
  const std::string& dir = engine().settings().dataDir;
  if (dir.empty() || rideFile.empty()) return;
  const std::string path = (std::filesystem::path(dir) / rideFile).string();
  // With the error code the check does not throw: a path that can't be examined counts as no ride.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  SpawnFrom(path);
}

namespace {

void SetLayerDeep(fw::GameObject& go, int layer) {
  go.SetLayer(layer);
  for (fw::Transform* child : go.transform().children()) SetLayerDeep(*child->gameObject(), layer);
}

}  // namespace

bool RideGhost::SpawnFrom(const std::string& path) {
  WayPointSystem ride;
  if (fw::Status s = ride.Load(path); !s) {
    fw::Log::Warning("ride ghost: {}: {}; no ghost", path, s.error());
    return false;
  }
  if (ride.sampleCount() < 2) {
    fw::Log::Warning("ride ghost: {}: fewer than two samples; no ghost", path);
    return false;
  }
  const glm::quat heading = ride.bicycleRotationTransform.front();
  // One shift, turned by the first heading only, serves the whole ride: a heading of 90 degrees
  // about y turns (1.5, 0, 0) into (0, 0, -1.5). Where the track bends, the ghost keeps that world
  // offset and not its place to the right.
  const glm::vec3 shift = heading * offset;
  for (glm::vec3& p : ride.bicyclePositionTransform) p += shift;

  fw::SpawnPose pose;
  // Taken after the loop above, so the first sample already carries the shift.
  pose.position = ride.bicyclePositionTransform.front() - glm::vec3(0, 0.4f, 0);
  pose.rotation = heading;
  auto spawned = engine().scenes().loader().InstantiatePrefab(ghostPrefab, nullptr, pose);
  if (!spawned) {
    fw::Log::Error("ride ghost: {}: {}", ghostPrefab, spawned.error());
    return false;
  }
  fw::GameObject* root = spawned.value();
  root->name = "Ghost";
  // The copy is a rider of nobody: no status, sounds, contacts or ghost of its own.
  for (auto* c : root->GetComponentsInChildren<RideGhost>(true)) c->SetEnabled(false);
  for (auto* c : root->GetComponentsInChildren<BicycleStatus>(true)) c->SetEnabled(false);
  for (auto* c : root->GetComponentsInChildren<BicycleSounds>(true)) c->SetEnabled(false);
  for (auto* c : root->GetComponentsInChildren<BicycleWheelContact>(true)) c->SetEnabled(false);
  for (auto* c : root->GetComponentsInChildren<fw::AudioSource>(true)) c->mute = true;
  SetLayerDeep(*root, kGhostLayer);
  for (int other : {BicycleController::kRigLayer, kGhostLayer, 8}) fw::Physics::IgnoreLayerCollision(kGhostLayer, other);
  for (auto* r : root->GetComponentsInChildren<fw::MeshRenderer>(true)) {
    // Each renderer gets its own copy, since fading a shared material would fade whatever else
    // wears it. Opacity scales the alpha: 0.35 over an alpha of 0.5 gives 0.175.
    auto see = std::make_shared<fw::Material>(r->EffectiveMaterial());
    see->name += " (ghost)";
    see->color.a *= opacity;
    see->transparent = true;
    see->Touch();
    r->SetMaterial(see);
  }
  auto bikes = root->GetComponentsInChildren<BicycleController>(true);
  if (bikes.empty()) {
    fw::Log::Error("ride ghost: {} has no bicycle controller", ghostPrefab);
    engine().world().Destroy(root);
    return false;
  }
  m_ghost = bikes.front();
  m_ghost->StartPlayback(std::move(ride));
  // The samples were moved into the controller, so the count is read from there.
  fw::Log::Debug("ride ghost: riding {} ({} samples)", path, m_ghost->wayPointSystem.sampleCount());
  return true;
}
