#pragma once
#include <limits>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/math/animation_curve.h"
#include "engine/physics/raycast_hit.h"
#include "game/bike_rig/way_point_system.h"

namespace fw {
class Collider;
class ConfigurableJoint;
class GameObject;
class Rigidbody;
}  // namespace fw
class MobileButtonHandler;
class TouchInput;

/// The visual parts posed from the physics every step (the gears may be absent).
struct CycleGeometry {
  fw::Ref<fw::GameObject> handles, lowerFork, fWheelVisual, RWheel, crank, lPedal, rPedal, fGear, rGear;
};

struct PedalAdjustments {
  float crankRadius = 0.17f;
  glm::vec3 lPedalOffset{0};
  glm::vec3 rPedalOffset{0};
  float pedalingSpeed = 1;
};

/// Wheel grip: x static, y dynamic friction, written into the wheel colliders' materials.
struct WheelFrictionSettings {
  fw::Ref<fw::Collider> fPhysicMaterial, rPhysicMaterial;
  glm::vec2 fFriction{1, 1};
  glm::vec2 rFriction{1, 1};
};

struct AirTimeSettings {
  bool freestyle = false;
  float airTimeRotationSensitivity = 1;
  float heightThreshold = 1;
  float groundSnapSensitivity = 1;
};

struct MobileControls {
  fw::Ref<MobileButtonHandler> forward, backward, right, left, sprint, bHop;
  int prevBHopInput = 0;
  fw::Ref<MobileButtonHandler> wheelie;
};

template <>
struct fw::FieldTraits<CycleGeometry> {
  static fw::Status Read(const fw::Json& j, CycleGeometry& out, const fw::FieldContext& ctx);
};
template <>
struct fw::FieldTraits<PedalAdjustments> {
  static fw::Status Read(const fw::Json& j, PedalAdjustments& out, const fw::FieldContext& ctx);
};
template <>
struct fw::FieldTraits<WheelFrictionSettings> {
  static fw::Status Read(const fw::Json& j, WheelFrictionSettings& out, const fw::FieldContext& ctx);
};
template <>
struct fw::FieldTraits<AirTimeSettings> {
  static fw::Status Read(const fw::Json& j, AirTimeSettings& out, const fw::FieldContext& ctx);
};
template <>
struct fw::FieldTraits<MobileControls> {
  static fw::Status Read(const fw::Json& j, MobileControls& out, const fw::FieldContext& ctx);
};

/// A physically simulated BMX: the frame's rigid body and two sphere wheels held by
/// configurable joints. Pedalling turns the rear wheel and pushes the frame up to a top speed;
/// steering turns the front wheel by a speed-dependent angle; the frame is held upright and
/// leaned into turns by software; a pedalling sway rocks frame and steering; the rider can
/// wheelie and hop; hard landings are told from the front wheel's deceleration. Input comes
/// from the keyboard axes, the rig's screen buttons, the drag surface or a recorded ride.
///
/// Input and hop run every frame, everything else every physics step. A rig that lacks a wheel,
/// a joint or a curve says so in the log and switches itself off; so does one whose bodies
/// report a non-finite velocity. Lives on the frame's object, next to its Rigidbody.
class BicycleController : public fw::Component {
  FW_COMPONENT(BicycleController)
 public:
  /// The first controller created (the player's; a ghost comes second).
  static inline fw::Ref<BicycleController> instance;
  /// The layer the rig's own bodies live on: its rays look past it.
  static constexpr int kRigLayer = 11;
  /// The physics step the rig is tuned at (s); a coarser one is held at this while a rig is in the scene.
  static constexpr float kRigPhysicsStep = 0.02f;
  /// Rides are recorded and played on a clock of this many frames per second of game time, so
  /// a ride recorded at one frame rate plays back in step at another.
  static constexpr double kRideFramesPerSecond = 60.0;

  fw::Ref<TouchInput> touchInput;
  bool isTouchControl = false;
  CycleGeometry cycleGeometry;
  fw::Ref<fw::GameObject> fPhysicsWheel, rPhysicsWheel;
  WheelFrictionSettings wheelFrictionSettings;
  fw::AnimationCurve accelerationCurve;
  fw::AnimationCurve steerAngle;
  float axisAngle = 0;
  fw::AnimationCurve leanCurve;
  float torque = 0;
  float topSpeed = 0;
  float relaxedSpeed = 0;
  float reversingSpeed = 0;
  glm::vec3 centerOfMassOffset{0};
  bool isReversing = false, isAirborne = false;
  bool stuntMode = false;
  float oscillationAmount = 0, oscillationAffectSteerRatio = 0;
  float oscillationSteerEffect = 0, cycleOscillation = 0;
  fw::Ref<fw::Rigidbody> rb, fWheelRb, rWheelRb;
  float xQuat = 0, zQuat = 1;
  float crankSpeed = 0;
  float crankCurrentQuat = 0, crankLastQuat = 0;
  float restingCrank = 10;
  PedalAdjustments pedalAdjustments;
  float turnLeanAmount = 0;
  fw::RaycastHit hit;
  float customSteerAxis = 0, customLeanAxis = 0, customAccelerationAxis = 0;
  float rawCustomAccelerationAxis = 0;
  bool sprint = false, wheelieInput = false;
  float wheeliePower = 0;
  bool wheelieToggle = true;
  int bunnyHopInputState = 0;
  float currentTopSpeed = 0;
  float pickUpSpeed = 0.1f;
  glm::quat initialLowerForkLocalRotaion{1, 0, 0, 0}, initialHandlesRotation{1, 0, 0, 0};
  fw::Ref<fw::ConfigurableJoint> fPhysicsWheelConfigJoint, rPhysicsWheelConfigJoint;
  bool groundConformity = false;
  float groundZ = 0;
  bool inelasticCollision = false;
  glm::vec3 lastVelocity{0}, deceleration{0}, lastDeceleration{0};
  int impactFrames = 0;
  bool isBunnyHopping = false;
  float bunnyHopAmount = 0;
  float bunnyHopStrength = 0;
  WayPointSystem wayPointSystem;
  AirTimeSettings airTimeSettings;
  MobileControls mobileControls;

  static void Describe(fw::TypeBuilder<BicycleController>& t);

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  /// Rides `ride` again from its first sample (a ghost takes its ride this way).
  void StartPlayback(WayPointSystem ride);

  void Accelerate();
  void Stop();
  void SetMobileButtons();

  /// Steps of the frame update and the physics step, callable on their own by tests.
  void ReadInput(float unscaledDt);
  void BunnyHop(float dt);
  void PhysicsStep(float fixedDt);
  /// The impact detector of the wheel step, fed one front wheel velocity.
  void TrackFrontWheelVelocity(const glm::vec3& velocity, float fixedDt);
  /// The sway and lean step at speed v.
  void SwayAndLean(float v, float dt);

  /// Moves a smoothed input axis one frame towards instruction i (sensitivity s, gravity g).
  static float SmoothAxis(float axis, float i, float s, float g, float dt);
  /// Degrees mapped into (-180, 180].
  static float SignedAngle(float degrees);

  /// False once the rig found itself unusable (missing parts, non-finite motion).
  bool usable() const { return m_usable; }
  /// Frames of the ride clock since the start (recording and playback count in these).
  uint64_t inputFrames() const { return m_inputFrames; }
  /// The frame's speed, |velocity|.
  float speed() const;

 private:
  bool CheckParts();
  void Disable(const std::string& why);
  void PoseVisuals(float v);
  void CrankAndPedals(float dt);
  void WheelGrip(float fixedDt);
  void Airborne(float dt);
  void Wheelie();
  void HoldRollRate(fw::Rigidbody& body);
  void PlaybackInput(float dt);
  void RecordSample();
  fw::Routine HopTimer();
  bool GroundRay(const glm::vec3& origin, float maxDistance, fw::RaycastHit& out) const;

  void HoldPhysicsStep();

  bool m_usable = true;
  float m_stepFound = 0;  // the coarser physics step this rig replaced, 0 if none
  uint64_t m_inputFrames = 0;
  uint64_t m_nextSampleFrame = 0;
  double m_rideTime = 0;
  bool m_spaceHeld = false;
  /// A hop released since the last sample of a ride being recorded: the release lasts one frame
  /// and the ride keeps one every few, so it waits for the next sample.
  bool m_hopReleaseToRecord = false;
  /// The sample whose hop release playback has already played (it lasts several frames).
  uint64_t m_hopReleasePlayed = UINT64_MAX;
  glm::vec3 m_appliedCom{std::numeric_limits<float>::quiet_NaN()};
  glm::quat m_initialFWheelSpin{1, 0, 0, 0};
  bool m_rideSaved = false;
};
