/*
 * Follows an object from behind and above, working out a fresh camera pose after each frame's
 * updates. Start picks the target: a point hung on the bicycle for stunts, the target set in the
 * scene, or the bicycle itself. LateUpdate then adjusts the height to the slope, lets heading,
 * height and distance lag towards their goals, and places and aims the camera. The lag starts from
 * the camera's own transform, so whatever else moves the camera changes where the next frame
 * begins.
 */
#include "game/bike_rig/bicycle_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/math/smoothing.h"
#include "engine/physics/box_collider.h"
#include "game/bike_rig/bicycle_controller.h"
#include "game/race/player_other_data.h"
#include "game/frontend/selection_manager.h"

void BicycleCamera::Describe(fw::TypeBuilder<BicycleCamera>& t) {
  t.Field("target", &BicycleCamera::target)
      .Field("controller", &BicycleCamera::controller)
      .Field("stuntCamera", &BicycleCamera::stuntCamera)
      .Field("distance", &BicycleCamera::distance)
      .Field("height", &BicycleCamera::height)
      .Field("maxHeight", &BicycleCamera::maxHeight)
      .Field("minHeight", &BicycleCamera::minHeight)
      .Field("heightDamping", &BicycleCamera::heightDamping)
      .Field("lookAtHeight", &BicycleCamera::lookAtHeight)
      .Field("rotationSnapTime", &BicycleCamera::rotationSnapTime, fw::AtLeast(0))
      .Field("slopDamp", &BicycleCamera::slopDamp)
      .Method("AssignTransform", &BicycleCamera::AssignTransform);
}
FW_REGISTER_COMPONENT(BicycleCamera)

void BicycleCamera::Awake() {
  if (!instance) instance = this;
}

void BicycleCamera::Start() {
  // Set here because lookAtHeight can come from the scene data, after the member's initial value.
  lookAtVector = {0, lookAtHeight, 0};
  usedDistance = distance;
  wantedHeight = height;
  if (!controller) controller = BicycleController::instance;
  BicycleController* bike = controller.Get();
  if (!bike) {
    if (!target) fw::Log::Warning("bicycle camera {}: no bicycle to follow", gameObject()->name);
    return;
  }
  if (stuntCamera) {
    glm::vec3 centre(0);
    if (auto* box = bike->gameObject()->GetComponent<fw::BoxCollider>()) centre = box->center();
    fw::GameObject* follow = engine().world().CreateObject("Follow", &bike->transform());
    follow->transform().SetLocalPosition(centre);
    target = follow;
    // The target now sits at the box's centre, so both heights drop by its offset to keep the view
    // where it was: with the centre 0.5 up, a height of 5 becomes 4.5 above the new target.
    height -= centre.y;
    lookAtHeight -= centre.y;
    lookAtVector = {0, lookAtHeight, 0};
  } else if (!target) {
    target = bike->gameObject();
  }
}

void BicycleCamera::AssignTransform() {
  // The selected player comes first, then the rig. When neither exists the old target stays and a
  // warning is logged.
  SelectionManager* selection = SelectionManager::instance.Get();
  PlayerOtherData* player = selection ? selection->player.Get() : nullptr;
  if (player) {
    target = player->gameObject();
    return;
  }
  // Where no race bicycle is loaded (the park), the loadout rides as the player's rig.
  if (BicycleController* rig = BicycleController::instance.Get()) {
    controller = rig;
    target = rig->gameObject();
    return;
  }
  fw::Log::Warning("bicycle camera {}: no loaded bicycle to follow", gameObject()->name);
}

float BicycleCamera::SlopeAngle(const glm::vec3& forward) {
  const glm::vec3 flat(forward.x, 0, forward.z);
  const float len = glm::length(forward), flatLen = glm::length(flat);
  // A zero vector has no direction and counts as level; a vertical one has no horizontal part to
  // divide by and counts as 90. The result has no sign, so climbs and descents of equal steepness
  // give the same angle.
  if (len < 1e-6f) return 0;
  if (flatLen < 1e-6f) return 90;
  return glm::degrees(std::acos(std::clamp(glm::dot(forward, flat) / (len * flatLen), -1.0f, 1.0f)));
}

float BicycleCamera::NextHeight(float slopeAngle, float fixedDt) const {
  // With slopDamp 0.1 and a step of 0.02 s, a slope of 20 degrees takes a height of 5 to 5.002 and
  // one of 10 degrees takes it to 4.998.
  const float step = slopeAngle > kSteepSlope ? slopDamp * fixedDt : -slopDamp * fixedDt;
  return std::clamp(height + step, minHeight, maxHeight);
}

void BicycleCamera::LateUpdate() {
  fw::GameObject* followed = target.Get();
  if (!followed) return;
  const fw::Transform& t = followed->transform();
  const float dt = time().deltaTime;
  const float fixedDt = time().fixedDeltaTime;
  const float slope = SlopeAngle(t.forward());
  fw::Log::Debug("Slope ANgle: {}", slope);
  height = NextHeight(slope, fixedDt);

  fw::Transform& cam = transform();
  const glm::vec3 targetPos = t.position();
  wantedHeight = targetPos.y + height;
  currentHeight = cam.position().y;
  wantedRotationAngle = t.eulerAngles().y;
  currentRotationAngle = cam.eulerAngles().y;
  // In free look the angle just read from the camera is used unchanged, so the player's turn
  // stays. A frame of no length has nothing to smooth.
  if (!freeLook && dt > 0)
    currentRotationAngle = fw::SmoothDampAngle(currentRotationAngle, wantedRotationAngle, yVelocity, rotationSnapTime,
                                               std::numeric_limits<float>::infinity(), dt);
  // With heightDamping 2 and a step of 0.02 s, 4% of the gap closes per frame; the clamp prevents
  // overshooting.
  currentHeight += (wantedHeight - currentHeight) * std::clamp(heightDamping * fixedDt, 0.0f, 1.0f);
  if (dt > 0)
    usedDistance = fw::SmoothDampAngle(usedDistance, distance, zVelocity, 0.1f, std::numeric_limits<float>::infinity(), dt);

  wantedPosition = glm::vec3(targetPos.x, currentHeight, targetPos.z) +
                   fw::Transform::EulerToQuat({0, currentRotationAngle, 0}) * glm::vec3(0, 0, -usedDistance);
  // The offset was turned by heading alone, so the bicycle's pitch and roll do not swing the
  // camera. At heading 0 and distance 20 it stands 20 units back along z.
  cam.SetPosition(wantedPosition);
  cam.LookAt(targetPos + lookAtVector);
  // Reset after use, so an offset written into lookAtVector from outside lasts for one frame.
  lookAtVector = {0, lookAtHeight, 0};
}
