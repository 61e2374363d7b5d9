#include "engine/physics/pose_interpolator.h"

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/physics/physics_internal.h"

namespace fw::detail {
namespace {

int Depth(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}

void RecordOne(Transform& t, PoseHistory& h) {
  glm::vec3 p = t.position();
  glm::quat q = t.rotation();
  h.previousPosition = h.valid ? h.position : p;
  h.previousRotation = h.valid ? h.rotation : q;
  h.position = p;
  h.rotation = q;
  h.valid = true;
  h.steppedVersion = t.version();
}

bool Interpolates(const BodyRecord& b) {
  return b.inWorld && b.rigidbody->interpolation == RigidbodyInterpolation::Interpolate;
}

bool Interpolates(const ColliderRecord& c) {
  return c.isController && c.bound &&
         static_cast<const CharacterController*>(c.collider)->interpolation == RigidbodyInterpolation::Interpolate;
}

}  // namespace

void PoseInterpolator::Record(WorldImpl& impl) {
  for (auto& b : impl.bodies) {
    if (Interpolates(*b)) RecordOne(b->rigidbody->transform(), b->pose);
    else b->pose.valid = false;
  }
  for (auto& c : impl.colliders) {
    if (!c->isController) continue;
    if (Interpolates(*c)) RecordOne(c->collider->transform(), c->pose);
    else c->pose.valid = false;
  }
}

void PoseInterpolator::Apply(WorldImpl& impl, float alpha) {
  Restore(impl);
  m_pending.clear();
  auto consider = [&](Transform& t, PoseHistory& h, uint64_t& signature) {
    if (!h.valid) return;
    if (t.version() != h.steppedVersion) {
      // Moved by game code since the step (a teleport, a reset): draw it where it was put,
      // and start the next interpolation from there.
      h.previousPosition = h.position = t.position();
      h.previousRotation = h.rotation = t.rotation();
      h.steppedVersion = t.version();
      return;
    }
    if (h.previousPosition == h.position && h.previousRotation == h.rotation) return;  // at rest
    m_pending.push_back({Depth(t), &t, &h, &signature});
  };
  for (auto& b : impl.bodies)
    if (Interpolates(*b)) consider(b->rigidbody->transform(), b->pose, b->poseSig);
  for (auto& c : impl.colliders)
    if (Interpolates(*c)) consider(c->collider->transform(), c->pose, c->poseSig);
  if (m_pending.empty()) return;
  // Parents first: a child's world pose is written against its parent's drawn one.
  std::stable_sort(m_pending.begin(), m_pending.end(), [](const Pending& x, const Pending& y) { return x.depth < y.depth; });
  for (Pending& p : m_pending) {
    PoseHistory& h = *p.history;
    Transform& t = *p.transform;
    h.signatureWasCurrent = PoseSignature(t) == *p.signature;
    h.savedLocalPosition = t.localPosition();
    h.savedLocalRotation = t.localRotation();
    glm::vec3 position = glm::mix(h.previousPosition, h.position, alpha);
    glm::quat rotation = glm::slerp(h.previousRotation, h.rotation, alpha);
    t.SetPositionAndRotation(position, rotation);
    h.writtenVersion = t.version();
    h.written = true;
  }
  m_pending.clear();
  m_written = true;
}

void PoseInterpolator::Restore(WorldImpl& impl) {
  if (!m_written) return;
  m_written = false;
  auto restore = [](Transform& t, PoseHistory& h) {
    if (!h.written) return;
    h.written = false;
    if (t.version() != h.writtenVersion) return;  // game code moved it after the write: that move stands
    t.SetLocalPosition(h.savedLocalPosition);
    t.SetLocalRotation(h.savedLocalRotation);
    h.steppedVersion = t.version();
    h.resync = h.signatureWasCurrent;
  };
  // Back at the simulated pose, the next step must not take it for a move. Signatures cover
  // the parents, so they are refreshed once every transform is back.
  auto resync = [](Transform& t, PoseHistory& h, uint64_t& signature) {
    if (!h.resync) return;
    h.resync = false;
    signature = PoseSignature(t);
  };
  for (auto& b : impl.bodies) restore(b->rigidbody->transform(), b->pose);
  for (auto& c : impl.colliders)
    if (c->isController) restore(c->collider->transform(), c->pose);
  for (auto& b : impl.bodies) resync(b->rigidbody->transform(), b->pose, b->poseSig);
  for (auto& c : impl.colliders)
    if (c->isController) resync(c->collider->transform(), c->pose, c->poseSig);
}

}  // namespace fw::detail
