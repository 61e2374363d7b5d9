#include "game/riding/forward_character_mover.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/controller_collider_hit.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/camera.h"
#include "engine/tween/tweens.h"
#include "engine/tween/tween_animation.h"
#include "game/race/game_manager.h"
#include "game/race/item_tag.h"
#include "game/race/player_other_data.h"
#include "game/riding/player_config.h"
#include "game/riding/steering_sensitivity.h"

namespace Dunmere {

void ForwardCharacterMover::Describe(fw::TypeBuilder<ForwardCharacterMover>& t) {
  using M = ForwardCharacterMover;
  t.Field("handlePivot", &M::handlePivot)
      .Field("frontWheel", &M::frontWheel)
      .Field("CycleParent", &M::CycleParent)
      .Field("tiltTarget", &M::tiltTarget)
      .Field("gravity", &M::gravity)
      .Field("verticalVelocity", &M::verticalVelocity)
      .Field("maxSpeed", &M::maxSpeed)
      .Field("acceleration", &M::acceleration)
      .Field("deceleration", &M::deceleration)
      .Field("allowTilt", &M::allowTilt)
      .Field("maxRotationSpeed", &M::maxRotationSpeed)
      .Field("tiltAngle", &M::tiltAngle)
      .Field("tiltSmooth", &M::tiltSmooth)
      .Field("allowRotateHandle", &M::allowRotateHandle)
      .Field("groundCheckDistance", &M::groundCheckDistance)
      .Field("dragThreshold", &M::dragThreshold)
      .Field("jumpLayer", &M::jumpLayer)
      .Field("allowLeanMovement", &M::allowLeanMovement)
      .Field("smoothLean", &M::smoothLean)
      .Field("panZTarget", &M::panZTarget)
      .Field("panSmoothTime", &M::panSmoothTime)
      .Field("rightObject", &M::rightObject)
      .Field("leftObject", &M::leftObject)
      .Field("controller", &M::controller)
      .Field("currentSpeed", &M::currentSpeed)
      .Field("clampedSpeed", &M::clampedSpeed)
      .Field("currentZVelocity", &M::currentZVelocity)
      .Field("angle", &M::angle)
      .Field("currentTilt", &M::currentTilt)
      .Field("rotationInput", &M::rotationInput)
      .Field("isDragging", &M::isDragging)
      .Field("isGround", &M::isGround)
      .Field("dragStartPos", &M::dragStartPos)
      .Field("defaultZPos", &M::defaultZPos)
      .Field("targetLeanPos", &M::targetLeanPos)
      .Field("targetLeanRot", &M::targetLeanRot)
      .Field("spinAnim", &M::spinAnim)
      .Field("bumpLoss", &M::bumpLoss, fw::AtLeast(0))
      .Field("bumpShake", &M::bumpShake, fw::AtLeast(0))
      .Field("tallSpanShare", &M::tallSpanShare, fw::Between(0.2, 1.0))
      .Field("tallEyeRise", &M::tallEyeRise, fw::Between(0.0, 2.0))
      .Method("FitCameraZBetweenLeftRight", &M::FitCameraZBetweenLeftRight);
}
FW_REGISTER_COMPONENT(ForwardCharacterMover)

namespace {
// Methods of other managers the mover calls by name.
namespace Calls {
const SceneCalls::Method PedallingSfx{"AudioManager", "PedallingSfx"};
const SceneCalls::Method PlayFreeWheelSound{"AudioManager", "PlayFreeWheelSound"};
const SceneCalls::Method SpeedoMeterNeedUI{"UIManager", "SpeedoMeterNeedUI"};
const SceneCalls::Method HitSound{"AudioManager", "HitSound"};
}  // namespace Calls
}  // namespace

void ForwardCharacterMover::Start() { StartRoutine(StartUp()); }

fw::Routine ForwardCharacterMover::StartUp() {
  co_await fw::WaitForSeconds(0.5f);
  if (PlayerOtherData* bike = GameManager::LoadedBicycle()) {
    if (PlayerConfig* config = bike->gameObject()->GetComponent<PlayerConfig>()) {
      frontWheel = config->frontWheel;
      handlePivot = config->handlePivot;
    }
    if (fw::TweenAnimation* anim = gameObject()->GetComponent<fw::TweenAnimation>()) spinAnim = anim;
  }
  // Step skips the move while this reference is empty, so anything that must move the bicycle has
  // to wait for it.
  controller = gameObject()->GetComponent<fw::CharacterController>();
  // The rest depth the pan returns to when the finger lifts, so it is read from the rig's pose at
  // this moment.
  if (fw::GameObject* rig = tiltTarget.Get()) defaultZPos = rig->transform().localPosition().z;
}

void ForwardCharacterMover::Update() {
  // The ground flag is refreshed per rendered frame only; the physics steps read the last one.
  isGround = fw::Physics::Raycast(transform().position(), glm::vec3(0, -1, 0), groundCheckDistance);
  m_finger.ObserveFrame(engine());
}

void ForwardCharacterMover::FixedUpdate() {
  // Sampled every step, allowed or not: a press while control was withheld is not replayed
  // as a fresh press when control begins.
  FingerSample touch = m_finger.SampleStep(engine());
  GameManager* gm = GameManager::instance.Get();
  if (!gm || !gm->AllowPlayerControll) return;
  ReadSensitivity();
  Step(time().deltaTime, touch);
}

void ForwardCharacterMover::ReadSensitivity() {
  // Read every step: the settings card may change it while a race is paused.
  int stored = engine().prefs().GetInt(SteeringSensitivity::Key, SteeringSensitivity::DefaultPercent);
  if (stored == m_sensitivityStored) return;
  m_sensitivityStored = stored;
  m_sensitivity = SteeringSensitivity::FromPercent(stored);
}

// Maps the share of top speed linearly onto a sweep of 135 degrees: 25 of 50 gives 40 - 67.5 =
// -27.5. A top of zero leaves the needle at 40.
float ForwardCharacterMover::NeedleAngle(float speed, float top) {
  float c = std::clamp(speed, 0.0f, top);
  float k = top > 0 ? std::clamp(c / top, 0.0f, 1.0f) : 0.0f;
  return 40.0f - 135.0f * k;
}

// Half the visible width at distance d is d * tan(fov / 2) * aspect, solved here for d. A span of
// 4 at 90 degrees and aspect 2 gives 2 / (2 * 1) = 1. A degenerate view returns 0 instead of
// dividing by zero.
float ForwardCharacterMover::FitDistance(float span, float verticalFovDegrees, float aspect) {
  float t = std::tan(glm::radians(verticalFovDegrees) * 0.5f);
  if (aspect <= 0 || t <= 0) return 0;
  return (span * 0.5f) / (aspect * t);
}

float ForwardCharacterMover::FitFieldOfView(float span, float verticalFovDegrees, float aspect) {
  // The hands and the handlebar are placed for a landscape phone. On a tall screen a plain
  // back-off puts the camera far behind the rider: a small handlebar at the top and the frame
  // running down the screen. Opening the view instead keeps the camera over the bicycle.
  constexpr float kRigAspect = 16.0f / 9.0f;
  constexpr float kWidestFov = 90.0f;
  if (aspect <= 0 || span <= 0 || aspect >= kRigAspect || verticalFovDegrees >= kWidestFov) return verticalFovDegrees;
  float rigDistance = FitDistance(span, verticalFovDegrees, kRigAspect);
  float wanted = glm::degrees(2.0f * std::atan((span * 0.5f) / (aspect * rigDistance)));
  return std::clamp(wanted, verticalFovDegrees, kWidestFov);
}

float ForwardCharacterMover::Tallness(float aspect) {
  constexpr float kRigAspect = 16.0f / 9.0f, kTallAspect = 9.0f / 20.0f;
  if (!(aspect > 0)) return 0;
  return std::clamp((kRigAspect - aspect) / (kRigAspect - kTallAspect), 0.0f, 1.0f);
}

void ForwardCharacterMover::Step(float dt, const FingerSample& touch) {
  const float width = static_cast<float>(std::max(1, engine().screen().width));

  // Touch detection.
  // A key finger lands at its landing point even when a steering key was down first.
  glm::vec2 landed = touch.fromKeys ? touch.landing : touch.position;
  if (touch.pressed) {
    isDragging = false;
    dragStartPos = landed;
  }
  if (touch.held && dragStartPos.x != 0) {
    if (glm::distance(dragStartPos, touch.position) > dragThreshold) isDragging = true;
  } else if (!isDragging && dragStartPos.x == 0) {
    // A finger already down when control began has no landing point yet: it lands here.
    dragStartPos = landed;
    isDragging = true;
  }
  if (touch.released) isDragging = false;

  // Steering: measured from where the finger landed, so a finger held aside keeps turning. The
  // sensitivity scales the reach, not the turn rate: the bicycle's sharpest turn stays its own.
  const float reach = (touch.position.x - dragStartPos.x) / width * 2.0f * m_sensitivity;
  if (touch.held && isDragging) {
    rotationInput = std::clamp(reach, -1.0f, 1.0f);
    transform().Rotate(glm::vec3(0, 1, 0), maxRotationSpeed * rotationInput * dt, fw::Space::World);
  } else {
    rotationInput = 0;
  }

  // Speed. The pedalling loop sounds while the bicycle rolls (from speed 1, with the speed before
  // this step), also when the finger has lifted and it coasts.
  m_audio.Call(Calls::PedallingSfx, fw::Json::array({currentSpeed, currentSpeed >= 1.0f}));
  if (touch.held) currentSpeed = std::clamp(currentSpeed + acceleration * dt, 0.0f, maxSpeed);
  else currentSpeed = std::max(currentSpeed - deceleration * dt, 0.0f);

  // Speedometer (the needle itself is the gameplay screen's).
  clampedSpeed = std::clamp(currentSpeed, 0.0f, maxSpeed);
  angle = NeedleAngle(clampedSpeed, maxSpeed);
  m_screenFlow.Call(Calls::SpeedoMeterNeedUI, fw::Json(angle));
  if (currentSpeed >= 40.0f) fw::Tweens::Play("Shake");
  else fw::Tweens::Pause("Shake");

  // Movement. The displacement of a physics step is integrated over that step: taken over the
  // frame time instead, the bicycle would ride faster the lower the frame rate (seven times
  // top speed at 7 frames per second) and slower than its speed at 60 frames under 50 steps.
  float s = dt;
  if (isGround) {
    m_audio.Call(Calls::PlayFreeWheelSound, fw::Json(false));
    if (verticalVelocity < 0) verticalVelocity = -5;  // keeps the capsule pressed to the ground
    if (ShouldApplyJump()) {
      verticalVelocity = 8;
      currentSpeed += 2;
    }
  } else {
    m_audio.Call(Calls::PlayFreeWheelSound, fw::Json(true));
    verticalVelocity += gravity * 2 * s;
  }
  glm::vec3 f = transform().forward();
  m_fingerHeld = touch.held;
  m_wallFacing = 0;
  if (fw::CharacterController* cc = controller.Get()) {
    m_inOwnMove = true;
    cc->Move(glm::vec3(f.x * currentSpeed * s, verticalVelocity * s, f.z * currentSpeed * s));
    m_inOwnMove = false;
    MeetWall();
  }

  if (fw::GameObject* wheel = frontWheel.Get())
    wheel->transform().Rotate(glm::vec3(1, 0, 0), currentSpeed * 10 * dt, fw::Space::Self);

  fw::GameObject* rig = tiltTarget.Get();
  if (!rig) return;
  fw::Transform& rt = rig->transform();

  // Tilt and handlebar.
  float target = -(rotationInput * tiltAngle);
  float maxDelta = tiltSmooth * dt * 10;
  if (std::abs(target - currentTilt) <= maxDelta) currentTilt = target;
  else currentTilt += target > currentTilt ? maxDelta : -maxDelta;
  if (allowRotateHandle) {
    if (fw::GameObject* pivot = handlePivot.Get()) {
      pivot->transform().SetLocalEulerAngles(glm::vec3(HandlePivotXRotation, -currentTilt, 0));
      if (allowTilt) rt.SetLocalEulerAngles(glm::vec3(0, 0, -currentTilt));
    }
  }

  // Lean, blended from whatever the tilt left.
  if (allowLeanMovement) {
    if (isDragging) {
      float c = std::clamp(reach, -1.0f, 1.0f);
      targetLeanPos = glm::vec3(-0.5f * c, 0, rt.localPosition().z);
      targetLeanRot = fw::Transform::EulerToQuat(glm::vec3(0, 11 * c, -9.32f * c));
    } else {
      targetLeanPos = glm::vec3(0, 0, rt.localPosition().z);
      targetLeanRot = glm::quat(1, 0, 0, 0);
    }
    float k = std::clamp(dt * 10 * smoothLean, 0.0f, 1.0f);
    rt.SetLocalPosition(glm::mix(rt.localPosition(), targetLeanPos, k));
    glm::quat from = rt.localRotation(), to = targetLeanRot;
    if (glm::dot(from, to) < 0) to = -to;
    rt.SetLocalRotation(glm::normalize(glm::quat(from.w + (to.w - from.w) * k, from.x + (to.x - from.x) * k,
                                                 from.y + (to.y - from.y) * k, from.z + (to.z - from.z) * k)));
  }

  // Depth pan: the rig eases back while the finger is down.
  float wanted = touch.held ? panZTarget : defaultZPos;
  glm::vec3 p = rt.localPosition();
  float smoothTime = std::max(0.0001f, panSmoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = p.z - wanted;
  float temp = (currentZVelocity + omega * change) * dt;
  currentZVelocity = (currentZVelocity - omega * temp) * e;
  float z = wanted + (change + temp) * e;
  if ((wanted - p.z > 0) == (z > wanted)) {  // never overshoot
    z = wanted;
    currentZVelocity = dt > 0 ? (z - wanted) / dt : 0;
  }
  p.z = z;
  rt.SetLocalPosition(p);
}

void ForwardCharacterMover::OnControllerColliderHit(const fw::ControllerColliderHit& hit) {
  if (!m_inOwnMove || !hit.gameObject) return;
  // A wall: upright, taller than a kerb the capsule steps onto, and nothing with a contact
  // rule of its own (riders are knocked over, the finish is won, not bumped into).
  if (std::abs(hit.normal.y) > 0.5f) return;
  if (hit.point.y - transform().position().y < 0.5f) return;
  if (ItemTag* tag = hit.gameObject->GetComponent<ItemTag>())
    if (tag->type == ItemType::AI || tag->type == ItemType::Finish || tag->type == ItemType::FinishLine) return;
  glm::vec3 n(hit.normal.x, 0, hit.normal.z), f = transform().forward();
  f.y = 0;
  if (glm::dot(n, n) < 1e-6f || glm::dot(f, f) < 1e-6f) return;
  m_wallFacing = std::max(m_wallFacing, -glm::dot(glm::normalize(n), glm::normalize(f)));
}

void ForwardCharacterMover::MeetWall() {
  // Within about 60 degrees of head-on; a glancing touch slides along as before.
  const float facing = m_wallFacing;
  if (facing <= 0.5f) {
    m_wasAgainstWall = false;
    return;
  }
  // The wall takes the part of the speed that goes into it: all of it head-on, half at 60
  // degrees. Pressed on against it, the bicycle gets no faster than that share of top speed,
  // so the needle shows it standing rather than racing at full speed into the bricks.
  float lost = m_wasAgainstWall ? 0.0f : currentSpeed * facing;
  if (lost > bumpLoss) {
    ++m_bumps;
    fw::Log::Debug("bump: {:.0f} units/s lost against a wall", lost);
    m_audio.Call(Calls::HitSound);
    ShakeCamera();
  }
  currentSpeed = std::clamp(currentSpeed - lost, 0.0f, (1.0f - facing) * maxSpeed);
  clampedSpeed = std::clamp(currentSpeed, 0.0f, maxSpeed);
  angle = NeedleAngle(clampedSpeed, maxSpeed);
  m_screenFlow.Call(Calls::SpeedoMeterNeedUI, fw::Json(angle));
  m_wasAgainstWall = true;
}

void ForwardCharacterMover::ShakeCamera() {
  fw::Camera* cam = fw::Camera::main();
  if (!cam || bumpShake <= 0) return;
  fw::Ref<fw::GameObject> camera(cam->gameObject());
  // One shake at a time, about the camera's resting place; the depth is left to the camera fit.
  fw::Tweens::Kill(fw::Ref<fw::Object>(this), "Bump", true);
  const glm::vec3 rest = camera->transform().localPosition();
  const float amplitude = bumpShake;
  fw::Tweens::Value(1.0f, 0.0f, 0.3f,
                    [camera, rest, amplitude](float k) {
                      if (!camera) return;
                      float phase = (1.0f - k) * 0.3f * glm::two_pi<float>() * 18.0f;  // 18 wobbles a second
                      glm::vec3 p = camera->transform().localPosition();
                      camera->transform().SetLocalPosition(
                          glm::vec3(rest.x + amplitude * k * std::sin(phase), rest.y + amplitude * k * std::cos(phase * 1.3f), p.z));
                    })
      .SetEase(fw::Ease::Linear)
      .SetId("Bump")
      .SetTarget(fw::Ref<fw::Object>(this))
      .OnKill([camera, rest] {
        if (!camera) return;
        glm::vec3 p = camera->transform().localPosition();
        camera->transform().SetLocalPosition(glm::vec3(rest.x, rest.y, p.z));
      });
}

void ForwardCharacterMover::PlaceAt(const glm::vec3& position, const glm::vec3& forward) {
  transform().SetPosition(position);
  glm::vec3 f(forward.x, 0, forward.z);
  if (glm::dot(f, f) > 1e-6f) transform().SetForward(glm::normalize(f));
  currentSpeed = 0;
  clampedSpeed = 0;
  verticalVelocity = 0;
  m_wasAgainstWall = false;
  m_wallFacing = 0;
  ++m_placements;
}

// Has a side effect: a hit also restarts the two jump animations, so call it only when the jump
// will follow. Its ray is longer than the default ground check, 1.5 against 0.4.
bool ForwardCharacterMover::ShouldApplyJump() {
  if (!fw::Physics::Raycast(transform().position(), glm::vec3(0, -1, 0), 1.5f, jumpLayer)) return false;
  if (fw::TweenAnimation* anim = spinAnim.Get()) {
    anim->RestartById("JumpRotation");
    anim->RestartById("CycleHand");
  }
  return true;
}

void ForwardCharacterMover::FitCameraZBetweenLeftRight() {
  fw::Camera* cam = fw::Camera::main();
  fw::GameObject* left = leftObject.Get();
  fw::GameObject* right = rightObject.Get();
  if (!cam || !left || !right) return;
  glm::vec3 l = left->transform().localPosition(), r = right->transform().localPosition();
  const float aspect = cam->ActualAspect();
  const float tall = Tallness(aspect);
  // Upright, fitting the whole span would need the camera far behind the bars (the frame
  // runs down the screen, the forearms become sticks): the view holds the inner part of the
  // span instead, and the eye rises so that the bars sit low, under a road that still reaches
  // to the upper third.
  float w = std::abs(r.x - l.x) * (1.0f + (tallSpanShare - 1.0f) * tall);
  float zc = (l.z + r.z) * 0.5f;
  cam->fieldOfView = FitFieldOfView(w, cam->fieldOfView, aspect);
  float d = FitDistance(w, cam->fieldOfView, aspect);
  glm::vec3 cp = cam->transform().localPosition();
  if (!m_eyeRestKnown) m_eyeRestY = cp.y, m_eyeRestKnown = true;
  fw::Tweens::LocalMove(fw::Ref<fw::GameObject>(cam->gameObject()), glm::vec3(cp.x, m_eyeRestY + tallEyeRise * tall, zc - d),
                        0.5f)
      .SetEase(fw::Ease::OutQuad);
}

}  // namespace Dunmere
