/*
 * Drives the real camera from whichever virtual camera is live. Each frame Step compares the live
 * one with the last, starts a blend or a cut on a change, lets the live camera update itself, and
 * writes the result to its own transform and the Camera beside it.
 */
#include "engine/camera/camera_brain.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"

namespace fw {

void CameraBrain::Describe(TypeBuilder<CameraBrain>& t) {
  t.Field("blendStyle", &CameraBrain::blendStyle)
      .Field("blendTime", &CameraBrain::blendTime)
      .Field("ignoreTimeScale", &CameraBrain::ignoreTimeScale)
      .ExecutionOrder(10000);
}
FW_REGISTER_COMPONENT(CameraBrain)

void CameraBrain::LateUpdate() { Step(ignoreTimeScale ? time().unscaledDeltaTime : time().deltaTime); }

float CameraBrain::blendWeight() const {
  if (!m_blending) return 1;
  float t = blendTime > 0 ? glm::clamp(m_blendElapsed / blendTime, 0.0f, 1.0f) : 1.0f;
  // Smoothstep: with blendTime 2 and 0.5 s elapsed, t is 0.25 and the weight 0.15625.
  if (blendStyle == CameraBlendStyle::EaseInOut) t = t * t * (3 - 2 * t);
  return t;
}

void CameraBrain::Step(float dt) {
  VirtualCamera* live = VirtualCamera::Live();
  if (live != m_live.Get()) {
    bool blend = m_hasOutput && live && blendStyle != CameraBlendStyle::Cut && blendTime > 0;
    // Read from the real camera, not from the old virtual one, so a switch in mid-blend starts at
    // the half-blended pose.
    m_from = CurrentState();
    m_blending = blend;
    m_blendElapsed = 0;
    m_live = live;
    if (live) Log::Debug("camera: {} is live{}", live->gameObject()->name, blend ? " (blending)" : "");
    if (live) dt = -1;  // a camera that just went live snaps to its targets
  }
  if (!live) {
    m_blending = false;
    return;
  }
  CameraState target = live->UpdateState(dt);
  if (m_blending) {
    // On the switch frame dt is -1, which adds nothing here: the weight is 0 and the blend starts
    // at m_from.
    m_blendElapsed += std::max(dt, 0.0f);
    if (m_blendElapsed >= blendTime) m_blending = false;
  }
  m_output = m_blending ? CameraState::Lerp(m_from, target, blendWeight()) : target;
  m_hasOutput = true;
  Apply(m_output);
}

CameraState CameraBrain::CurrentState() const {
  CameraState s = m_output;
  s.position = transform().position();
  s.rotation = transform().rotation();
  if (Camera* cam = GetComponent<Camera>()) {
    s.fieldOfView = cam->fieldOfView;
    s.nearClipPlane = cam->nearClipPlane;
    s.farClipPlane = cam->farClipPlane;
  }
  return s;
}

void CameraBrain::Apply(const CameraState& s) {
  transform().SetPositionAndRotation(s.position, s.rotation);
  if (Camera* cam = GetComponent<Camera>()) {
    cam->fieldOfView = s.fieldOfView;
    cam->nearClipPlane = s.nearClipPlane;
    cam->farClipPlane = farClipPlaneOverride.value_or(s.farClipPlane);
  }
}

}  // namespace fw
