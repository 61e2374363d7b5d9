#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/physics/layer_mask.h"
#include "game/race/scene_calls.h"
#include "game/riding/virtual_finger.h"

namespace fw {
class CharacterController;
class TweenAnimation;
}  // namespace fw

namespace Dunmere {

/// The player's bicycle in the race: a kinematic mover on a character controller. Holding a
/// finger pedals, lifting it coasts; dragging sideways from where the finger landed yaws the
/// mover, turns the handlebar and leans the first-person rig. Ramps (colliders on the jump
/// layer) throw it up with a little extra speed.
class ForwardCharacterMover : public fw::Component {
  FW_COMPONENT(ForwardCharacterMover)
 public:
  static constexpr float HandlePivotXRotation = -18.147f;

  fw::Ref<fw::GameObject> handlePivot;
  fw::Ref<fw::GameObject> frontWheel;
  fw::Ref<fw::GameObject> CycleParent;
  fw::Ref<fw::GameObject> tiltTarget;
  float gravity = -9.81f;
  float verticalVelocity = 0;
  float maxSpeed = 50;
  float acceleration = 8;
  float deceleration = 20;
  bool allowTilt = false;
  float maxRotationSpeed = 90;
  float tiltAngle = 15;
  float tiltSmooth = 25;
  bool allowRotateHandle = true;
  float groundCheckDistance = 0.4f;
  float dragThreshold = 50;
  fw::LayerMask jumpLayer;
  bool allowLeanMovement = true;
  float smoothLean = 1;
  float panZTarget = -0.2f;
  float panSmoothTime = 0.3f;
  fw::Ref<fw::GameObject> rightObject;
  fw::Ref<fw::GameObject> leftObject;
  fw::Ref<fw::CharacterController> controller;
  float currentSpeed = 0;
  float clampedSpeed = 0;
  float currentZVelocity = 0;
  float angle = 0;
  float currentTilt = 0;
  float rotationInput = 0;
  bool isDragging = false;
  bool isGround = false;
  glm::vec2 dragStartPos{0, 0};
  float defaultZPos = 0;
  glm::vec3 targetLeanPos{0};
  glm::quat targetLeanRot{1, 0, 0, 0};
  fw::Ref<fw::TweenAnimation> spinAnim;

  static void Describe(fw::TypeBuilder<ForwardCharacterMover>& t);

  float CurrentSpeed() const { return currentSpeed; }

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  /// Opens the main camera's view for the screen's shape, then moves the camera back along its
  /// depth until the span between the left and right markers fills its horizontal view.
  void FitCameraZBetweenLeftRight();
  /// The camera depth the fit aims at for a marker span, field of view (vertical, degrees)
  /// and aspect ratio.
  static float FitDistance(float span, float verticalFovDegrees, float aspect);
  /// The vertical field of view for an aspect ratio: the rig's own on screens as wide as the
  /// rig was made for (16:9) or wider; on narrower ones, wider, up to 90 degrees, so the
  /// markers fill the view from nearer the rig's own distance.
  static float FitFieldOfView(float span, float verticalFovDegrees, float aspect);
  /// The speedometer needle for a speed: +40 degrees at rest to -95 at top speed.
  static float NeedleAngle(float speed, float maxSpeed);

  /// Input of the physics steps; the desktop controls and the autopilot feed it.
  VirtualFinger& finger() { return m_finger; }

 private:
  fw::Routine StartUp();
  bool ShouldApplyJump();
  void Step(float dt, const FingerSample& touch);

  VirtualFinger m_finger;
  SceneCalls::Target m_screenFlow{"UIManager"};
  SceneCalls::Target m_audio{"AudioManager"};
};

}  // namespace Dunmere
