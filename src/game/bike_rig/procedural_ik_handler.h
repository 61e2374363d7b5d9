#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/ik_constraints.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"

class BicycleController;
class BikerIKContraints;

struct NoiseProperties {
  bool useNoise = true;
  float noiseRange = 0.02f;
  float speedScale = 2;
};

struct BodyDampingProperties {
  bool useBodyDamping = true;
  float chestDampAmount = 1, chestDampTime = 10, hipDampAmount = 1, hipDampTime = 10;
  float chestCurveIn = 100, impactIntensity = 1, impactDamping = 0.1f;
};

template <>
struct fw::FieldTraits<NoiseProperties> {
  static fw::Status Read(const fw::Json& j, NoiseProperties& out, const fw::FieldContext& ctx);
};
template <>
struct fw::FieldTraits<BodyDampingProperties> {
  static fw::Status Read(const fw::Json& j, BodyDampingProperties& out, const fw::FieldContext& ctx);
};

/// Poses the rider of the physical bicycle every frame by moving the targets of the rider's IK
/// constraints: the crank rocks hip and chest, the sway and lean roll them, the frame's pitch and
/// roll shift the body to stay balanced, hops and wheelies pull it back and up, hard stops jolt
/// it, and a slow noise lets the head and body drift. The constraint weights rise with the
/// pedalling build-up. The feet ride on the pedals: their targets are carried by them.
/// Lives on the rider, below the bicycle's frame; runs before the constraints solve.
class ProceduralIKHandler : public fw::Component {
  FW_COMPONENT(ProceduralIKHandler)
 public:
  fw::Ref<BicycleController> bicycleController;
  fw::Ref<BikerIKContraints> cyclistAnimController;
  fw::Ref<fw::GameObject> hipIKTarget, chestIKTarget, headIKTarget, leftFootIKTarget, rightFootIKTarget;
  glm::vec2 chestIKRange{0.6f, 1}, hipIKRange{0.6f, 1}, headIKRange{0.6f, 1};
  fw::Ref<fw::TwoBoneIKConstraint> chestRange;
  fw::Ref<fw::MultiParentConstraint> hipRange;
  fw::Ref<fw::MultiAimConstraint> headRange;
  float hipVerticalOscillation = 10, hipMovementAggression = 1, hipHorizontalCounterRotation = 5;
  float chestVerticalOscillation = 10, chestHorizontalCounterRotation = 5, chestMovementAggression = 1;
  float hVOsc = 0, hHCOsc = 0, cHCOsc = 0, cVOsc = 0;
  glm::vec3 hipOffset{0}, chestOffset{0}, headOffset{0};
  float centered = 0.3f;
  NoiseProperties noiseProperties;
  float perlinNoise = 0, animatedNoise = 0, snapTime = 0, randomTime = 1;
  int returnToOrg = 0;
  BodyDampingProperties bodyDampingProperties;
  float yCurrentPosChest = 0, yLastPosChest = 0, yDampChestCurrent = 0, yDampChest = 0;
  float yCurrentPosHip = 0, yLastPosHip = 0, yDampHipCurrent = 0, yDampHip = 0;
  float xCycleAngle = 0;
  float initialHipVerticalOscillation = 10;
  float turnAngleX = 0, distanceToAlignmentX = 0, turnAngleZ = 0, distanceToAlignmentZ = 0;
  float initialChestRotationX = 0, initialHipRotationX = 0;
  float bunnyHopCounterWeight = 0, delayBunnyHopCounterWeight = 0;
  float stuntModeBody = 1, stuntModeRotation = 0;
  glm::vec3 stuntModeHead{0};
  glm::vec3 impact{0}, impactDirection{0}, velocity{0};
  float wheelieFactor = 0;
  glm::quat initialLeftFootRot{1, 0, 0, 0}, initialRightFootRot{1, 0, 0, 0};

  static void Describe(fw::TypeBuilder<ProceduralIKHandler>& t);
  void Start() override;
  void Update() override;

  /// One frame of the pose with frame time dt (Update runs it).
  void Pose(float dt);
  /// The hop pull's step on its own.
  void HopPull(bool releasedOnGround, float dt);

 private:
  bool m_ready = false;
};
