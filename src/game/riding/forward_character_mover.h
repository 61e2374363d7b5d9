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
  /// Riding into a wall (within about 60 degrees of head-on) costs the share of the speed that
  /// goes into it; a loss of more than `bumpLoss` units/s is a bump: a hit sound and a camera
  /// shake of `bumpShake` units.
  float bumpLoss = 8.0f;
  float bumpShake = 0.08f;
  /// Framing on phones held upright (9:20 and taller; screens between that and 16:9 get a
  /// share): the part of the marker span that fills the view's width, and how much higher the
  /// eye sits. Together they put the bars and hands low on the screen at about the size they
  /// have in landscape, with the elbows outside the view and little of the frame under them.
  float tallSpanShare = 0.6f;
  float tallEyeRise = 0.35f;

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
  /// How far a screen is from the landscape shape the rig was made for: 0 at 16:9 and wider,
  /// 1 at 9:20 and taller, in between by aspect.
  static float Tallness(float aspect);
  /// The speedometer needle for a speed: +40 degrees at rest to -95 at top speed.
  static float NeedleAngle(float speed, float maxSpeed);

  /// Input of the physics steps; the desktop controls and the autopilot feed it.
  VirtualFinger& finger() { return m_finger; }
  /// The finger was down in the last physics step that moved the bicycle.
  bool fingerHeld() const { return m_fingerHeld; }
  /// The wall the last step ran into, if any: how head-on (0 none .. 1 straight on).
  float wallFacing() const { return m_wallFacing; }
  /// The player's steering sensitivity in use: the finger's sideways reach is multiplied by it
  /// before the turn is read from it (the most the bicycle turns stays `maxRotationSpeed`).
  float steeringSensitivity() const { return m_sensitivity; }
  /// Bumps since the scene loaded.
  int bumps() const { return m_bumps; }
  /// Times PlaceAt put the bicycle somewhere: what watches its way along the road starts afresh.
  int placements() const { return m_placements; }

  /// Puts the bicycle at rest at a point (its wheels on it), facing along a direction; the
  /// finger's landing point is kept.
  void PlaceAt(const glm::vec3& position, const glm::vec3& forward);

  void OnControllerColliderHit(const fw::ControllerColliderHit& hit) override;

 private:
  fw::Routine StartUp();
  bool ShouldApplyJump();
  void Step(float dt, const FingerSample& touch);
  /// Speed lost against a wall, and the bump that goes with a hard hit.
  void MeetWall();
  void ShakeCamera();
  /// Follows the saved sensitivity; a damaged value is logged once per change, not per step.
  void ReadSensitivity();

  VirtualFinger m_finger;
  bool m_fingerHeld = false;
  bool m_inOwnMove = false;  // the controller's hits come from the step's own Move
  float m_wallFacing = 0;
  bool m_wasAgainstWall = false;
  int m_bumps = 0;
  int m_placements = 0;
  float m_eyeRestY = 0;  // the camera's own height in the rig, before any fit raised it
  bool m_eyeRestKnown = false;
  int m_sensitivityStored = -1;
  float m_sensitivity = 1.0f;
  fw::Ref<fw::Object> m_shakeOwner;
  SceneCalls::Target m_screenFlow{"UIManager"};
  SceneCalls::Target m_audio{"AudioManager"};
};

}  // namespace Dunmere
