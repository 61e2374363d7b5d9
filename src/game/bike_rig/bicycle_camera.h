#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class Transform;
}
class BicycleController;

/// A chase camera behind and above the bicycle. Its heading follows the bicycle's with a
/// critically damped lag, its height follows with a plain lag, and the height it keeps grows
/// slowly while the bicycle climbs a slope steeper than 17 degrees (so the rider stays in view
/// over the crest) and sinks back on the flat. Runs after every frame's updates.
class BicycleCamera : public fw::Component {
  FW_COMPONENT(BicycleCamera)
 public:
  static inline fw::Ref<BicycleCamera> instance;
  static constexpr float kSteepSlope = 17.0f;

  fw::Ref<fw::GameObject> target;
  fw::Ref<BicycleController> controller;
  bool stuntCamera = false;
  float distance = 20;
  float height = 5;
  float maxHeight = 8, minHeight = 4;
  float heightDamping = 2;
  float lookAtHeight = 1;
  float rotationSnapTime = 0.3f;
  float slopDamp = 0.1f;
  glm::vec3 lookAtVector{0};
  float usedDistance = 9;
  float wantedRotationAngle = 0, wantedHeight = 0, currentRotationAngle = 0, currentHeight = 0;
  glm::vec3 wantedPosition{0};
  float yVelocity = 0, zVelocity = 0;
  /// While set, the heading stays where the player turned it (free look).
  bool freeLook = false;

  static void Describe(fw::TypeBuilder<BicycleCamera>& t);

  void Awake() override;
  void Start() override;
  void LateUpdate() override;

  /// Follows the bicycle of the player's loadout instead: the race's loaded bicycle, or where
  /// there is none the player's rig, which wears the loadout.
  void AssignTransform();
  /// Degrees between a forward direction and its projection on the horizontal plane.
  static float SlopeAngle(const glm::vec3& forward);
  /// The height step on one rendered frame for a slope angle.
  float NextHeight(float slopeAngle, float fixedDt) const;
};
