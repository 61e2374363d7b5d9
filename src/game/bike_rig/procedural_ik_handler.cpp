/*
 * Poses the rider each frame by moving the targets that the IK constraints reach for. Start
 * collects the constraints and their targets, hangs feet and hands on pedals and handlebar, and
 * records the rest offsets. Pose then reads the bicycle's state, works out noise, damping, balance
 * and air blends, and writes chest, hip, head and feet from the rest offsets plus those terms.
 * Several values are smoothed from frame to frame, so Pose should run once per frame with that
 * frame's time step.
 */
#include "game/bike_rig/procedural_ik_handler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/smoothing.h"
#include "engine/physics/rigidbody.h"
#include "game/bike_rig/bicycle_controller.h"
#include "game/bike_rig/biker_ik_contraints.h"
#include "game/bike_rig/record_fields.h"

using rig_records::Field;

fw::Status fw::FieldTraits<NoiseProperties>::Read(const fw::Json& j, NoiseProperties& out, const fw::FieldContext& ctx) {
  using R = NoiseProperties;
  return rig_records::Read<R>(j, out, ctx, "noiseProperties",
                              {Field("useNoise", &R::useNoise), Field("noiseRange", &R::noiseRange),
                               Field("speedScale", &R::speedScale)});
}
fw::Status fw::FieldTraits<BodyDampingProperties>::Read(const fw::Json& j, BodyDampingProperties& out,
                                                        const fw::FieldContext& ctx) {
  using R = BodyDampingProperties;
  return rig_records::Read<R>(
      j, out, ctx, "bodyDampingProperties",
      {Field("useBodyDamping", &R::useBodyDamping), Field("chestDampAmount", &R::chestDampAmount),
       Field("chestDampTime", &R::chestDampTime), Field("hipDampAmount", &R::hipDampAmount),
       Field("hipDampTime", &R::hipDampTime), Field("chestCurveIn", &R::chestCurveIn),
       Field("impactIntensity", &R::impactIntensity), Field("impactDamping", &R::impactDamping)});
}

void ProceduralIKHandler::Describe(fw::TypeBuilder<ProceduralIKHandler>& t) {
  t.Field("bicycleController", &ProceduralIKHandler::bicycleController)
      .Field("cyclistAnimController", &ProceduralIKHandler::cyclistAnimController)
      .Field("chestIKRange", &ProceduralIKHandler::chestIKRange)
      .Field("hipIKRange", &ProceduralIKHandler::hipIKRange)
      .Field("headIKRange", &ProceduralIKHandler::headIKRange)
      .Field("hipVerticalOscillation", &ProceduralIKHandler::hipVerticalOscillation)
      .Field("hipMovementAggression", &ProceduralIKHandler::hipMovementAggression)
      .Field("hipHorizontalCounterRotation", &ProceduralIKHandler::hipHorizontalCounterRotation)
      .Field("chestVerticalOscillation", &ProceduralIKHandler::chestVerticalOscillation)
      .Field("chestHorizontalCounterRotation", &ProceduralIKHandler::chestHorizontalCounterRotation)
      .Field("chestMovementAggression", &ProceduralIKHandler::chestMovementAggression)
      .Field("centered", &ProceduralIKHandler::centered)
      .Field("noiseProperties", &ProceduralIKHandler::noiseProperties)
      .Field("bodyDampingProperties", &ProceduralIKHandler::bodyDampingProperties);
}
FW_REGISTER_COMPONENT(ProceduralIKHandler)

namespace {

// The share is clamped, so a long frame lands on `b` instead of overshooting: a step of 0.3 s at
// rate 5 asks for 1.5 and gets 1.
float Blend(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
float Wrap(float degrees) { return fw::WrapAngle180(degrees); }
float SinDeg(float d) { return std::sin(glm::radians(d)); }
float TanDeg(float d) { return std::tan(glm::radians(d)); }
glm::quat Euler(float x, float y, float z) { return fw::Transform::EulerToQuat({x, y, z}); }

// Pedals carry the foot targets and the handlebar the hand targets, so feet turn with the crank
// and hands with the bar wherever the frame goes. A foot sits on its pedal; a hand keeps its grip.
void RideOn(fw::GameObject* target, fw::GameObject* carrier, bool snap) {
  // Returns early if the target already hangs on the carrier, so a second call does not disturb
  // it. The world rotation is saved and put back because the carrier's own rotation would
  // otherwise turn the target.
  if (!target || !carrier || target->transform().parent() == &carrier->transform()) return;
  const glm::quat rotation = target->transform().rotation();
  target->transform().SetParent(&carrier->transform());
  if (snap) target->transform().SetLocalPosition(glm::vec3(0));
  target->transform().SetRotation(rotation);
}

}  // namespace

void ProceduralIKHandler::Start() {
  if (!bicycleController) bicycleController = gameObject()->GetComponentInParent<BicycleController>();
  if (!cyclistAnimController) cyclistAnimController = gameObject()->GetComponent<BikerIKContraints>();
  BikerIKContraints* holder = cyclistAnimController.Get();
  BicycleController* bike = bicycleController.Get();
  if (!holder || !bike) {
    fw::Log::Error("rider {}: no {} to pose by; the rider keeps its rest pose", gameObject()->name,
                   holder ? "bicycle controller" : "IK constraint holder");
    SetEnabled(false);
    return;
  }
  // Must come before the references are copied below, or constraints found by the search would be
  // missed.
  holder->FindMissing();
  hipRange = holder->hipIK;
  chestRange = holder->chestIK;
  headRange = holder->headIK;
  if (fw::MultiParentConstraint* h = hipRange.Get(); h && !h->sourceObjects.empty()) hipIKTarget = h->sourceObjects.front().object;
  if (fw::MultiAimConstraint* h = headRange.Get(); h && !h->sourceObjects.empty()) headIKTarget = h->sourceObjects.front().object;
  if (fw::TwoBoneIKConstraint* c = chestRange.Get()) chestIKTarget = c->target;
  if (fw::TwoBoneIKConstraint* c = holder->leftFootIK.Get()) leftFootIKTarget = c->target;
  if (fw::TwoBoneIKConstraint* c = holder->rightFootIK.Get()) rightFootIKTarget = c->target;
  // Hands are not in this check: a rider without hand targets is still posed.
  if (!hipIKTarget || !chestIKTarget || !headIKTarget || !leftFootIKTarget || !rightFootIKTarget) {
    fw::Log::Error("rider {}: an IK target is missing (hip, chest, head or a foot); the rider keeps its rest pose",
                   gameObject()->name);
    SetEnabled(false);
    return;
  }
  RideOn(leftFootIKTarget.Get(), bike->cycleGeometry.lPedal.Get(), true);
  RideOn(rightFootIKTarget.Get(), bike->cycleGeometry.rPedal.Get(), true);
  for (fw::TwoBoneIKConstraint* hand : {holder->lefthandIK.Get(), holder->righthandIK.Get()})
    if (hand) RideOn(hand->target.Get(), bike->cycleGeometry.handles.Get(), false);
  // Rest offsets are read once, as Pose overwrites these local positions each frame and adds its
  // terms to the stored values. Reading them back later would let the terms pile up.
  hipOffset = hipIKTarget->transform().localPosition();
  chestOffset = chestIKTarget->transform().localPosition();
  headOffset = headIKTarget->transform().localPosition();
  // Kept apart because Pose rewrites `hipVerticalOscillation` at its end.
  initialHipVerticalOscillation = hipVerticalOscillation;
  initialChestRotationX = Wrap(chestIKTarget->transform().eulerAngles().x);
  initialHipRotationX = Wrap(hipIKTarget->transform().eulerAngles().x);
  // Read after the feet were hung on the pedals, since changing the parent changes the local
  // rotation.
  initialLeftFootRot = leftFootIKTarget->transform().localRotation();
  initialRightFootRot = rightFootIKTarget->transform().localRotation();
  m_ready = true;
}

void ProceduralIKHandler::Update() {
  if (m_ready) Pose(time().deltaTime);
}

// Gives a quick pull and a slow return after a hop. A release sets the delay to 1, and it drains
// at 7 per second; while any is left the weight climbs at 7 per second, then it sinks at 1.2. With
// steps of 0.02 s the weight gains 0.14 a step and is full after eight, then loses 0.024 a step,
// taking over 0.8 s to reach zero.
void ProceduralIKHandler::HopPull(bool releasedOnGround, float dt) {
  const float d = releasedOnGround ? 1.0f : std::clamp(delayBunnyHopCounterWeight - 7.0f * dt, 0.0f, 1.0f);
  delayBunnyHopCounterWeight = d;
  bunnyHopCounterWeight = std::clamp(bunnyHopCounterWeight + (d > 0 ? 7.0f : -1.2f) * dt, 0.0f, 1.0f);
}

void ProceduralIKHandler::Pose(float dt) {
  BicycleController* bike = bicycleController.Get();
  BikerIKContraints* holder = cyclistAnimController.Get();
  if (!bike || !holder) return;
  const fw::Transform& frame = bike->transform();
  const glm::vec3 e = frame.eulerAngles();
  const float pitch = e.x, heading = e.y;

  // Weights.
  if (auto* c = chestRange.Get()) c->weight = std::clamp(bike->pickUpSpeed, chestIKRange.x, chestIKRange.y);
  // The range's x is the lower bound and y the upper, and std::clamp needs them in that order. A
  // range of (0.3, 0.9) turns a pick-up of 0.1 into 0.3.
  if (auto* c = hipRange.Get()) c->weight = std::clamp(bike->pickUpSpeed, hipIKRange.x, hipIKRange.y);
  if (auto* c = headRange.Get()) c->weight = std::clamp(holder->speed, headIKRange.x, headIKRange.y);

  // Noise.
  if (noiseProperties.useNoise) {
    animatedNoise = Blend(animatedNoise, perlinNoise, dt * 5);
    snapTime += dt;
    if (snapTime > randomTime) {
      // The wait for a new noise target is drawn between 1 / speedScale and 1.1 s: a scale of 2
      // gives 0.5 to 1.1. Scales too small for that, zero and negatives included, give a fixed
      // 1.1.
      const float low = noiseProperties.speedScale > 0 ? 1.0f / noiseProperties.speedScale : 1.1f;
      randomTime = engine().random().Range(std::min(low, 1.1f), 1.1f);
      const bool odd = (returnToOrg % 2) != 0;
      ++returnToOrg;
      // Every other target is zero, so the body keeps returning to its rest pose. Half the range
      // is subtracted to centre the noise: with a range of 0.4, a sample of 0.75 gives 0.3 - 0.2 =
      // 0.1.
      perlinNoise = odd ? noiseProperties.noiseRange * fw::PerlinNoise(static_cast<float>(time().time) * 10.0f, 0) -
                              0.5f * noiseProperties.noiseRange
                        : 0.0f;
      snapTime = 0;
    }
  }

  // Body damping: the body lags the frame's bumps a little and jolts on hard stops.
  if (bodyDampingProperties.useBodyDamping) {
    const BodyDampingProperties& b = bodyDampingProperties;
    if (fw::GameObject* fork = bike->cycleGeometry.lowerFork.Get()) {
      yCurrentPosChest = fork->transform().position().y;
      // Last height minus current, so a dropping fork gives a positive value and the chest stays
      // up for a moment.
      yDampChestCurrent = yLastPosChest - yCurrentPosChest;
      // The tight clamp keeps a sudden jump in height, such as a bicycle put back at its start,
      // from throwing the body.
      yDampChest = std::clamp(Blend(yDampChest, yDampChestCurrent, dt * b.chestDampTime), -0.005f, 0.005f);
      yLastPosChest = yCurrentPosChest;
    }
    // The rear wheel stands in when the rig has no rear gear.
    fw::GameObject* rear = bike->cycleGeometry.rGear ? bike->cycleGeometry.rGear.Get() : bike->cycleGeometry.RWheel.Get();
    if (rear) {
      yCurrentPosHip = rear->transform().position().y;
      yDampHipCurrent = yLastPosHip - yCurrentPosHip;
      yDampHip = std::clamp(Blend(yDampHip, yDampHipCurrent, dt * b.hipDampTime), -0.005f, 0.005f);
      yLastPosHip = yCurrentPosHip;
    }
    // Eases towards a tenth of the deceleration, reversed; `velocity` is the smoothing's own state
    // and must persist between frames. A zero time step leaves the impact as it was.
    if (dt > 0) impact = fw::SmoothDamp(impact, -0.1f * bike->deceleration, velocity, b.impactDamping, std::numeric_limits<float>::infinity(), dt);
    // Turned into the rider's axes because it is added to local positions below.
    impactDirection = transform().InverseTransformDirection(impact);
  }

  // Balance.
  turnAngleZ = Wrap(e.z);
  // Sideways shift of a point 1.2 above the ground line at this roll: 10 degrees gives 0.176 *
  // 1.2, about 0.21.
  distanceToAlignmentZ = TanDeg(turnAngleZ) * 1.2f;
  turnAngleX = Wrap(pitch);
  // Clamped because the tangent grows without bound as the pitch nears 90 degrees.
  distanceToAlignmentX = std::clamp(TanDeg(turnAngleX) * 0.1f, -1.0f, 1.0f);

  // Air blend.
  stuntModeBody = Blend(stuntModeBody, bike->isAirborne ? 0.0f : 1.0f, dt * 5);
  // Heads for 1.5 although it is clamped to 1 where used: easing towards 1 would only creep up to
  // it, while this passes 1 after about 0.22 s in the air.
  stuntModeRotation = Blend(stuntModeRotation, bike->isAirborne ? 1.5f : 0.0f, dt * 5);

  // Used below as an angle in degrees, despite its name.
  const float crank = bike->crankSpeed;
  const float osc = bike->oscillationAmount;
  const float I = bodyDampingProperties.impactIntensity;
  const float h = bike->bunnyHopAmount;
  const float w = bunnyHopCounterWeight;
  const float pick = bike->pickUpSpeed;
  // Noise turns the body most at low pick-up: a noise of 0.01 gives 4.5 degrees at a pick-up of 0
  // and 1.5 at 1.
  const float noiseTurn = 300.0f * animatedNoise * (1.5f - pick);

  // Chest.
  cVOsc = SinDeg(2 * crank + 90) * osc * chestVerticalOscillation;
  // Sways once per crank turn, while the vertical bob uses twice the angle and so peaks once for
  // each leg's stroke.
  cHCOsc = SinDeg(crank + 90) * osc * chestHorizontalCounterRotation;
  const float D = yDampChest * bodyDampingProperties.chestDampAmount;
  fw::Transform& chest = chestIKTarget->transform();
  // Rest offset plus lean, pedalling, hop and impact terms. The oscillation settings count in
  // thousandths, and the damping moves the chest along z only when it is negative.
  chest.SetLocalPosition({distanceToAlignmentZ * centered * stuntModeBody - 0.001f * cHCOsc + chestOffset.x + 0.05f * I * impactDirection.x,
                          D - 0.001f * cVOsc - 0.01f * h + 0.2f * w + chestOffset.y + 0.05f * I * impactDirection.y,
                          std::clamp(-D, 0.0f, 1.0f) + distanceToAlignmentX * stuntModeBody + chestOffset.z + 0.05f * I * impactDirection.z});
  const glm::quat chestE = Euler(pitch + initialChestRotationX - yDampChest * bodyDampingProperties.chestCurveIn + h - 15 * w,
                                 heading + noiseTurn - 0.1f * bike->cycleOscillation * chestMovementAggression,
                                 bike->turnLeanAmount - bike->cycleOscillation);
  // On the ground the computed rotation is taken in full. In the air the blend reaches 1, which
  // leaves the target's present rotation unchanged.
  chest.SetRotation(glm::slerp(chestE, chest.rotation(), std::clamp(stuntModeRotation, 0.0f, 1.0f)));

  // Hip.
  hVOsc = SinDeg(2 * crank + 90) * osc * hipVerticalOscillation;
  hHCOsc = SinDeg(crank + 90) * osc * hipHorizontalCounterRotation;
  fw::Transform& hip = hipIKTarget->transform();
  // Built like the chest, but charging a hop lowers the hip ten times as far (0.1 against 0.01)
  // and also moves it along z.
  hip.SetLocalPosition({distanceToAlignmentZ * centered * stuntModeBody - 0.001f * hHCOsc + hipOffset.x + 0.1f * I * impactDirection.x,
                        yDampHip * bodyDampingProperties.hipDampAmount - 0.001f * hVOsc - 0.1f * h + 0.2f * w + hipOffset.y +
                            0.1f * I * impactDirection.y,
                        -0.05f * h + distanceToAlignmentX * stuntModeBody + hipOffset.z + 0.1f * I * impactDirection.z});
  // The noise turns the hip against the chest, which adds the same angle, so the torso twists.
  const glm::quat hipE = Euler(pitch + initialHipRotationX - h, heading - noiseTurn - h,
                               bike->turnLeanAmount + 0.1f * bike->cycleOscillation * hipMovementAggression);
  hip.SetRotation(glm::slerp(hipE, hip.rotation(), std::clamp(stuntModeRotation, 0.0f, 1.0f)));

  // Head.
  if (bike->isAirborne && bike->airTimeSettings.freestyle) {
    // In a freestyle jump the head target shifts with the velocity in the rider's axes; only its x
    // and z are used below.
    if (fw::Rigidbody* body = bike->rb.Get()) stuntModeHead = transform().InverseTransformDirection(body->velocity());
  } else {
    // Fades the shift out after landing; the clamp stops a frame longer than 0.1 s from
    // overshooting zero.
    stuntModeHead += (glm::vec3(0) - stuntModeHead) * std::clamp(dt * 10, 0.0f, 1.0f);
  }
  const bool pulling = bike->wheelieInput && bike->wheeliePower > 100;
  // Builds up in half a second and fades over a full one.
  wheelieFactor = std::clamp(wheelieFactor + (pulling ? 2 * dt : -dt), 0.0f, 1.0f);
  // The target sinks as the rider gets going: the height term 1 - 1.5 * pick falls from 1 at rest
  // to -0.5 at full pick-up.
  headIKTarget->transform().SetLocalPosition(
      {stuntModeHead.x + animatedNoise * pick + 1.5f * bike->customLeanAxis + headOffset.x + 0.5f * I * impactDirection.x,
       animatedNoise + 1 - 1.5f * pick - 0.5f * h + 1.5f * w + headOffset.y + 0.5f * I * impactDirection.y,
       stuntModeHead.z + 3 * animatedNoise - 3 * wheelieFactor + headOffset.z + 0.5f * I * impactDirection.z});

  // Feet.
  const glm::vec3 lRest = fw::Transform::QuatToEuler(initialLeftFootRot);
  const glm::vec3 rRest = fw::Transform::QuatToEuler(initialRightFootRot);
  // Starts from the rest rotation each frame, so the swing does not add up; only the x angle
  // changes.
  leftFootIKTarget->transform().SetLocalRotation(Euler(lRest.x - bike->cycleOscillation, lRest.y, lRest.z));
  rightFootIKTarget->transform().SetLocalRotation(Euler(rRest.x - bike->cycleOscillation, rRest.y, rRest.z));

  xCycleAngle = Wrap(pitch);
  const float a = initialHipVerticalOscillation, b = 1.5f * initialHipVerticalOscillation;
  // Pitch moves the bob between its starting value and one and a half times that: starting at 2, a
  // pitch of -0.5 gives 2.5 and -5 gives the limit of 3. The min and max keep the bounds in order
  // for a negative setting.
  hipVerticalOscillation = std::clamp(a - xCycleAngle, std::min(a, b), std::max(a, b));

  // Runs last, so the new weight shows in the next frame's pose.
  HopPull(bike->bunnyHopInputState == -1 && !bike->isAirborne, dt);
}
