#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

class BicycleController;

/// Puts the last recorded ride back on the track as a ghost: a second, translucent bicycle
/// that rides the recording beside the player's, touching nothing. A missing ride is quietly
/// no ghost; a bad or truncated one is a log line naming the file, and no ghost.
class RideGhost : public fw::Component {
  FW_COMPONENT(RideGhost)
 public:
  /// The ghost's own layer: it collides with the world and nothing of the riders'.
  static constexpr int kGhostLayer = 12;

  /// The ride file, relative to the data folder.
  std::string rideFile = "free_ride.ride";
  std::string ghostPrefab = "Rig/BicycleRig";
  /// Where the ghost rides relative to the recording, in the recording's first heading's axes
  /// (x to the right), so that it rides beside the player rather than through them.
  glm::vec3 offset{1.5f, 0, 0};
  float opacity = 0.35f;

  static void Describe(fw::TypeBuilder<RideGhost>& t);
  void Start() override;

  /// The ghost's bicycle, or null.
  BicycleController* ghost() const { return m_ghost.Get(); }
  /// Spawns a ghost for a ride file at this path now (Start does it with the data folder's).
  bool SpawnFrom(const std::string& path);

 private:
  fw::Ref<BicycleController> m_ghost;
};
