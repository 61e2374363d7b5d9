#include "engine/render/camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/render_registry.h"

namespace fw {

void Camera::Describe(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("aspect", &Camera::aspect)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask);
}
FW_REGISTER_COMPONENT(Camera)

// Also on destruction: an object torn down without OnDisable must not stay listed.
Camera::~Camera() { RenderRegistry<Camera>::Remove(this); }

void Camera::OnEnable() { RenderRegistry<Camera>::Add(this); }
void Camera::OnDisable() { RenderRegistry<Camera>::Remove(this); }

glm::vec4 Camera::ViewRect() const {
  const Screen& s = engine().screen();
  // At least one row stays: a strip reported taller than the screen must not leave a view of
  // no height (an aspect of infinity).
  int covered = std::clamp(s.coveredBottom, 0, std::max(0, s.height - 1));
  return {0.0f, static_cast<float>(covered), static_cast<float>(s.width), static_cast<float>(s.height - covered)};
}

float Camera::ActualAspect() const {
  if (aspect > 0) return aspect;
  glm::vec4 r = ViewRect();
  return r.w > 0 && r.z > 0 ? r.z / r.w : 16.0f / 9.0f;
}

glm::mat4 Camera::ViewMatrix() const {
  // Rigid inverse of the pose (scale does not belong in a view), then flip Z from our
  // forward-is-+Z convention to GL's forward-is--Z.
  glm::mat4 world = glm::translate(glm::mat4(1), transform().position()) * glm::mat4_cast(transform().rotation());
  return glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix() const {
  // Near must stay above 0 and far beyond near, or the projection divides by zero.
  float n = std::max(nearClipPlane, 1e-3f);
  float f = std::max(farClipPlane, n + 1e-3f);
  return glm::perspective(glm::radians(glm::clamp(fieldOfView, 1.0f, 179.0f)), ActualAspect(), n, f);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  glm::vec4 eye = ViewMatrix() * glm::vec4(world, 1);
  glm::vec4 clip = ProjectionMatrix() * eye;
  const glm::vec4 r = ViewRect();
  float w = std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f;
  glm::vec2 ndc = glm::vec2(clip) / w;
  return {r.x + (ndc.x * 0.5f + 0.5f) * r.z, r.y + (ndc.y * 0.5f + 0.5f) * r.w, -eye.z};
}

Camera* Camera::main() {
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  Camera* best = nullptr;
  for (Camera* c : RenderRegistry<Camera>::Items(*engine)) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->gameObject()->CompareTag("MainCamera")) {
      if (!best || !best->gameObject()->CompareTag("MainCamera") || c->serial() < best->serial()) best = c;
    } else if (!best || (!best->gameObject()->CompareTag("MainCamera") &&
                         (c->depth < best->depth || (c->depth == best->depth && c->serial() < best->serial())))) {
      best = c;
    }
  }
  return best;
}

}  // namespace fw
