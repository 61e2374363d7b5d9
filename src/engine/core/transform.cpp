/*
 * Keeps each object's pose as a local position, rotation and scale, and derives world values from
 * the chain of parents. Setters that take world values convert them into the parent's space, store
 * the local result and call Touch, which raises the version and marks this transform and its
 * descendants dirty. Reading the matrix or the chain version climbs the parents and cleans what is
 * dirty, ancestors first. Marking relies on that order to stop early, so code that writes a local
 * field or m_parent directly has to finish with Touch.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/assert.h"
#include "engine/core/game_object.h"

namespace fw {

glm::quat Transform::EulerToQuat(const glm::vec3& d) {
  glm::vec3 r = glm::radians(d);
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 Transform::QuatToEuler(const glm::quat& q) {
  float y, x, z;
  glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), y, x, z);
  glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
  for (int i = 0; i < 3; ++i) {
    deg[i] = std::fmod(deg[i], 360.0f);
    if (deg[i] < 0) deg[i] += 360.0f;
    // A tiny negative angle rounds up to a full turn: -0.00001 + 360 is 360.0 as a float. Snapping
    // to 0 keeps the result below 360.
    if (deg[i] >= 359.9999f) deg[i] = 0.0f;
  }
  return deg;
}

void Transform::SetLocalRotation(const glm::quat& q) {
  m_localRotation = glm::normalize(q);
  Touch();
}

glm::vec3 Transform::localEulerAngles() const { return QuatToEuler(m_localRotation); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(EulerToQuat(degrees)); }

glm::mat4 Transform::localMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1), m_localPosition) * glm::mat4_cast(m_localRotation);
  return glm::scale(m, m_localScale);
}

const glm::mat4& Transform::localToWorldMatrix() const {
  if (m_worldDirty) {
    m_world = m_parent ? m_parent->localToWorldMatrix() * localMatrix() : localMatrix();
    m_worldDirty = false;
  }
  return m_world;
}

uint64_t Transform::chainVersion() const {
  if (m_chainDirty) {
    // The returned number is dropped; the call is made to clean the ancestors. With a dirty one
    // left above a clean transform, the next change up there could stop in MarkWorldDirty and not
    // reach this one.
    if (m_parent) (void)m_parent->chainVersion();
    // One clock for every transform of every world: a fresh value can never equal one that a
    // mirror stored for this or any other transform.
    static std::atomic<uint64_t> clock{0};
    m_chainVersion = clock.fetch_add(1, std::memory_order_relaxed) + 1;
    m_chainDirty = false;
  }
  return m_chainVersion;
}

void Transform::MarkWorldDirty() {
  // Stopping here never misses a watcher: a transform whose chain version is dirty has dirty
  // descendants, and a watcher reads the chain version (cleaning it) when it is told.
  if (m_worldDirty && m_chainDirty) return;
  m_worldDirty = true;
  m_chainDirty = true;
  // Both flags are set by now, so a watcher that reads the chain version gets a new number.
  if (m_watched) m_owner->NotifyWatchers();
  for (Transform* child : m_children) child->MarkWorldDirty();
}

glm::vec3 Transform::position() const {
  if (!m_parent) return m_localPosition;
  return glm::vec3(m_parent->localToWorldMatrix() * glm::vec4(m_localPosition, 1));
}

void Transform::SetPosition(const glm::vec3& p) {
  m_localPosition = m_parent ? m_parent->InverseTransformPoint(p) : p;
  Touch();
}

glm::quat Transform::rotation() const {
  glm::quat q = m_localRotation;
  // Only rotations are multiplied, ancestors on the left, so scale in the chain has no effect on
  // the result.
  for (const Transform* p = m_parent; p; p = p->m_parent) q = p->m_localRotation * q;
  return q;
}

void Transform::SetRotation(const glm::quat& q) {
  // Solves parent rotation * local = q: under a parent yawed 30 degrees, a world yaw of 90 is
  // stored as 60.
  m_localRotation = glm::normalize(m_parent ? glm::inverse(m_parent->rotation()) * q : q);
  Touch();
}

glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  // The position is converted through the parent alone, so the rotation set next doesn't move it.
  // Each call touches, so version() grows by two.
  SetPosition(p);
  SetRotation(q);
}

glm::vec3 Transform::lossyScale() const {
  glm::vec3 s = m_localScale;
  // A per-axis product that ignores rotation: a parent's x scale counts towards this x even when
  // the child is turned 90 degrees.
  for (const Transform* p = m_parent; p; p = p->m_parent) s *= p->m_localScale;
  return s;
}

void Transform::SetForward(const glm::vec3& f) {
  if (glm::dot(f, f) < 1e-12f) return;
  LookAt(position() + f);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1));
}

// Self turns delta by the world rotation but doesn't scale it: (0, 0, 1) under a parent scaled by
// 2 still moves one world unit.
void Transform::Translate(const glm::vec3& delta, Space space) {
  if (space == Space::World)
    SetPosition(position() + delta);
  else
    SetPosition(position() + rotation() * delta);
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space space) {
  glm::quat r = EulerToQuat(eulerDegrees);
  // A factor on the right turns about the object's own axes, one on the left about the world's.
  if (space == Space::Self)
    SetLocalRotation(m_localRotation * r);
  else
    SetRotation(r * rotation());
}

void Transform::Rotate(const glm::vec3& axis, float degrees, Space space) {
  if (glm::dot(axis, axis) < 1e-12f) return;
  glm::quat r = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  if (space == Space::Self)
    SetLocalRotation(m_localRotation * r);
  else
    SetRotation(r * rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 f = target - position();
  if (glm::dot(f, f) < 1e-12f) return;
  f = glm::normalize(f);
  glm::vec3 up = worldUp;
  // Within about 0.8 degrees of up the cross product below nearly vanishes. Looking straight up
  // with the default up, +Z takes its place and right becomes -X.
  if (std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
  // Left-handed basis: right = up x forward.
  glm::vec3 r = glm::normalize(glm::cross(up, f));
  glm::vec3 u = glm::cross(f, r);
  // The columns are the images of X, Y and Z, so forward() comes out as f.
  glm::mat3 m(r, u, f);
  SetRotation(glm::quat_cast(m));
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->m_parent) t = t->m_parent;
  return t;
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->m_parent)
    if (t == other) return true;
  return false;
}

// Leaves the caches as they are; the caller has to Touch afterwards, as SetParent does.
void Transform::DetachFromParent() {
  if (!m_parent) return;
  auto& siblings = m_parent->m_children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  m_parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == m_parent) return;
  FW_ASSERT(!parent || !parent->IsChildOf(this), "SetParent would make a cycle");
  // World values and the active state are read while the old parent is still linked.
  glm::vec3 wp = position();
  glm::quat wr = rotation();
  glm::vec3 ws = lossyScale();
  bool wasActive = m_owner->activeInHierarchy();
  DetachFromParent();
  m_parent = parent;
  if (parent) parent->m_children.push_back(this);
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    glm::vec3 ps = parent ? parent->lossyScale() : glm::vec3(1);
    // Divides out the new parent's scale: world 6 under 2 is stored as 3. An axis where the
    // parent's scale is 0 keeps the world value instead of dividing.
    m_localScale = glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
  }
  // Needed even after the setters above: the scale was written directly, and without
  // worldPositionStays nothing has marked the new chain dirty.
  Touch();
  m_owner->OnHierarchyActiveMaybeChanged(wasActive);
}

int Transform::GetSiblingIndex() const {
  if (!m_parent) return 0;
  auto& s = m_parent->m_children;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!m_parent) return;
  auto& s = m_parent->m_children;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // Clamped after the removal: with three siblings, index 5 becomes 2, the last place.
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

// An empty path gives this transform itself. Each part follows the first child of that name
// without backtracking, so with two children named "Body" only the first is searched for "Hand".
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    Transform* next = nullptr;
    for (Transform* c : current->m_children)
      if (c->m_owner->name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    current = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(current);
}

}  // namespace fw
