/*
 * Places virtual cameras and chooses the live one. Enabling a camera lists it in the render
 * registry and gives it a fresh stamp, and Live searches that list by priority, then stamp.
 * UpdateState works out a wanted position from the follow target, eases toward it from the last
 * state, then aims from the position reached, so the aim stays on target while the position lags.
 */
#include "engine/camera/virtual_camera.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/render_registry.h"

namespace fw {
namespace {
uint64_t g_activationCounter = 0;

Status ReadFloats(const Json& j, const FieldContext& ctx, std::string_view what,
                  std::initializer_list<std::pair<const char*, float*>> fields) {
  if (!j.is_object()) return detail::TypeError(ctx, what, j);
  for (auto& [k, v] : j.items()) {
    float* target = nullptr;
    for (auto& [name, ptr] : fields)
      if (k == name) target = ptr;
    if (!target) return MakeError(fmt::format("{}{} has no \"{}\"", ctx.Where(), what, k));
    if (!v.is_number()) return detail::TypeError(ctx, fmt::format("a number for \"{}\"", k), v);
    *target = v.get<float>();
  }
  return {};
}
}  // namespace

Status FieldTraits<LensSettings>::Read(const Json& j, LensSettings& out, const FieldContext& ctx) {
  // ReadFloats writes into this copy, which reaches out only on success: an unknown key or a
  // non-number leaves the field untouched, and absent keys keep their present values.
  LensSettings l = out;
  Status s = ReadFloats(j, ctx, "a lens {fieldOfView, nearClipPlane, farClipPlane}",
                        {{"fieldOfView", &l.fieldOfView}, {"nearClipPlane", &l.nearClipPlane}, {"farClipPlane", &l.farClipPlane}});
  if (s) out = l;
  return s;
}

Status FieldTraits<OrbitAxis>::Read(const Json& j, OrbitAxis& out, const FieldContext& ctx) {
  OrbitAxis a = out;
  Status s = ReadFloats(j, ctx, "an orbit axis {value, maxSpeed, heading}",
                        {{"value", &a.value}, {"maxSpeed", &a.maxSpeed}, {"heading", &a.heading}});
  if (s) out = a;
  return s;
}

void VirtualCamera::Describe(TypeBuilder<VirtualCamera>& t) {
  t.Field("priority", &VirtualCamera::priority)
      .Field("follow", &VirtualCamera::follow)
      .Field("lookAt", &VirtualCamera::lookAt)
      .Field("body", &VirtualCamera::body)
      .Field("followOffset", &VirtualCamera::followOffset)
      .Field("lookAtOffset", &VirtualCamera::lookAtOffset)
      .Field("damping", &VirtualCamera::damping)
      .Field("lens", &VirtualCamera::lens)
      .Field("xAxis", &VirtualCamera::xAxis)
      .Method("MoveToTopOfPrioritySubqueue", &VirtualCamera::MoveToTopOfPrioritySubqueue);
}
FW_REGISTER_COMPONENT(VirtualCamera)

// Also on destruction: an object torn down without OnDisable must not stay listed.
VirtualCamera::~VirtualCamera() { RenderRegistry<VirtualCamera>::Remove(this); }

void VirtualCamera::OnDisable() { RenderRegistry<VirtualCamera>::Remove(this); }

void VirtualCamera::OnEnable() {
  RenderRegistry<VirtualCamera>::Add(this);
  MoveToTopOfPrioritySubqueue();
  m_hasState = false;  // a re-enabled camera snaps to its targets instead of damping from old ones
}

// The counter is shared by every virtual camera and only grows, so the newest stamp wins a tie in
// Live.
void VirtualCamera::MoveToTopOfPrioritySubqueue() { m_stamp = ++g_activationCounter; }

CameraState VirtualCamera::UpdateState(float dt) {
  Transform& t = transform();
  GameObject* followTarget = follow.Get();
  GameObject* lookTarget = lookAt.Get();
  glm::vec3 wanted = t.position();
  if (followTarget && body != CameraBody::None) {
    const Transform& ft = followTarget->transform();
    glm::quat turn(1, 0, 0, 0);
    if (body == CameraBody::FollowOffset) {
      // Only the heading is kept, so a target that pitches or rolls does not tilt the offset.
      // Facing +X gives a yaw of 90 degrees, which turns the offset (0, 5, -10) into (-10, 5, 0),
      // still behind the target.
      glm::vec3 f = ft.forward();
      float yaw = std::atan2(f.x, f.z);  // heading about +Y; +X is a positive turn
      turn = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
    } else {
      // A snap frame (dt < 0) must not turn the orbit backwards. From 350 degrees, full input at
      // 300 degrees per second for 0.1 s gives 380, wrapped to 20.
      if (dt > 0) xAxis.heading = std::fmod(xAxis.heading + glm::clamp(xAxis.value, -1.0f, 1.0f) * xAxis.maxSpeed * dt, 360.0f);
      turn = glm::angleAxis(glm::radians(xAxis.heading), glm::vec3(0, 1, 0));
    }
    wanted = ft.position() + turn * followOffset;
  }
  glm::vec3 pos = wanted;
  // The exponential makes the easing independent of how time is cut into frames: after damping
  // seconds about 5% of the gap to a still target is left.
  if (m_hasState && damping > 0 && dt > 0) pos = glm::mix(m_state.position, wanted, 1.0f - std::exp(-dt * 3.0f / damping));
  t.SetPosition(pos);
  if (lookTarget) {
    glm::vec3 aim = lookTarget->transform().position() + lookAtOffset;
    glm::vec3 d = aim - pos;
    // An aim point within about 0.0001 units of the camera gives no usable direction, so the
    // rotation stays.
    if (glm::dot(d, d) > 1e-8f) t.LookAt(aim);
  }
  m_state.position = pos;
  m_state.rotation = t.rotation();
  m_state.fieldOfView = lens.fieldOfView;
  m_state.nearClipPlane = lens.nearClipPlane;
  m_state.farClipPlane = lens.farClipPlane;
  m_hasState = true;
  return m_state;
}

VirtualCamera* VirtualCamera::Live() {
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : RenderRegistry<VirtualCamera>::Items(*engine)) {
    if (!v->isActiveAndEnabled()) continue;
    if (!best || v->priority > best->priority || (v->priority == best->priority && v->m_stamp > best->m_stamp)) best = v;
  }
  return best;
}

}  // namespace fw
