/*
 * Poses objects by three kinds of constraint: a two-bone chain reaching for a target, an object
 * aimed at weighted sources, and an object carried by them. Each LateUpdate calls Solve, which
 * captures a rest pose on first use, restores it, works out a world-space result from the restored
 * transforms and blends that in by weight. The restore has to come before any constrained
 * transform is read, or the previous result would feed into the new one. The small helpers at the
 * top give the solvers common rules for zero-length vectors, quaternion signs and non-finite
 * weights.
 */
#include "engine/animation/ik_constraints.h"

#include <algorithm>
#include <cmath>

#include <glm/gtx/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace fw {
namespace {

constexpr float kTiny = 1e-6f;

// The shortest turn that takes one direction to the other. glm::rotation expects unit vectors, so
// both are divided by their lengths; a vector too short to have a direction gives the identity (w
// comes first).
glm::quat FromTo(const glm::vec3& from, const glm::vec3& to) {
  float a = glm::length(from), b = glm::length(to);
  if (a < kTiny || b < kTiny) return glm::quat(1, 0, 0, 0);
  return glm::rotation(from / a, to / b);
}

glm::vec3 AnyPerpendicular(const glm::vec3& v) {
  // Crossing with a nearly parallel axis would give almost zero. For a unit v, x is used unless v
  // lies close to it, and then y is far enough away.
  glm::vec3 other = std::abs(v.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  return glm::normalize(glm::cross(v, other));
}

/// The rotation whose z is `forward` and whose y leans towards `up`.
glm::quat LookBasis(const glm::vec3& forward, const glm::vec3& up) {
  glm::vec3 f = glm::normalize(forward);
  glm::vec3 x = glm::cross(up, f);
  // `up` is zero or parallel to the view direction, so it cannot fix the roll; some perpendicular
  // is taken to avoid normalizing a zero vector.
  if (glm::length(x) < kTiny) x = AnyPerpendicular(f);
  x = glm::normalize(x);
  glm::vec3 y = glm::cross(f, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, f)));
}

glm::quat Nlerp(const glm::quat& a, glm::quat b, float t) {
  // q and -q are the same rotation. Flipping b onto a's side makes the spherical blend take the
  // shorter way round.
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(glm::slerp(a, b, std::clamp(t, 0.0f, 1.0f)));
}

// std::clamp would let NaN through, so non-finite values are caught first; infinity therefore
// gives 0, not 1.
float Weight(float w) { return std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : 0.0f; }

// Entries are stored in the order of `bones`, and Restore pairs them by index, so both need the
// same list in the same order.
void Capture(IKRestPose& rest, const std::vector<Transform*>& bones) {
  rest.localPositions.clear();
  rest.localRotations.clear();
  for (Transform* t : bones) {
    rest.localPositions.push_back(t->localPosition());
    rest.localRotations.push_back(t->localRotation());
  }
  rest.captured = true;
}

// With `positions` false only rotations are put back, and a local position changed elsewhere is
// kept. The parent constraint passes true because it also moves its object.
void Restore(const IKRestPose& rest, const std::vector<Transform*>& bones, bool positions) {
  for (size_t i = 0; i < bones.size() && i < rest.localRotations.size(); ++i) {
    if (positions) bones[i]->SetLocalPosition(rest.localPositions[i]);
    bones[i]->SetLocalRotation(rest.localRotations[i]);
  }
}

void WarnOnce(bool& warned, const Component& c, const char* kind, const char* what) {
  if (warned) return;
  warned = true;
  Log::Write(LogLevel::Warning, c.gameObject()->name,
             fmt::format("ik: {} on \"{}\" has no {}; it leaves the pose alone", kind, c.gameObject()->name, what));
}

Transform* TransformOf(const Ref<GameObject>& r) {
  GameObject* go = r.Get();
  return go ? &go->transform() : nullptr;
}

}  // namespace

Status FieldTraits<WeightedTransform>::Read(const Json& j, WeightedTransform& out, const FieldContext& ctx) {
  // Filled as a local and copied to `out` only at the end, so an error leaves the caller's value
  // as it was. A key left out keeps its default.
  WeightedTransform v;
  if (j.is_string()) {
    if (Status s = FieldTraits<Ref<GameObject>>::Read(j, v.object, ctx); !s) return s;
  } else if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "object") {
        if (Status s = FieldTraits<Ref<GameObject>>::Read(it.value(), v.object, ctx); !s) return s;
      } else if (it.key() == "weight") {
        const Json& w = it.value();
        if (!w.is_number() || !(w.get<double>() >= 0 && w.get<double>() <= 1))
          return MakeError(fmt::format("{}weight: expected a number from 0 to 1, got {}", ctx.Where(), w.dump()));
        v.weight = w.get<float>();
      } else {
        return MakeError(fmt::format("{}unknown key \"{}\" (expected object or weight)", ctx.Where(), it.key()));
      }
    }
  } else {
    return detail::TypeError(ctx, "an object id or {\"object\": id, \"weight\": w}", j);
  }
  out = v;
  return {};
}

// Two-bone chain.

void TwoBoneIKConstraint::Describe(TypeBuilder<TwoBoneIKConstraint>& t) {
  t.Field("root", &TwoBoneIKConstraint::root);
  t.Field("mid", &TwoBoneIKConstraint::mid);
  t.Field("tip", &TwoBoneIKConstraint::tip);
  t.Field("target", &TwoBoneIKConstraint::target);
  t.Field("hint", &TwoBoneIKConstraint::hint);
  t.Field("weight", &TwoBoneIKConstraint::weight);
  t.Field("targetPositionWeight", &TwoBoneIKConstraint::targetPositionWeight);
  t.Field("targetRotationWeight", &TwoBoneIKConstraint::targetRotationWeight);
  t.Field("hintWeight", &TwoBoneIKConstraint::hintWeight);
  t.ExecutionOrder(kTwoBoneOrder);
}

void TwoBoneIKConstraint::LateUpdate() { Solve(); }

void TwoBoneIKConstraint::CaptureRestPose() {
  Transform *a = TransformOf(root), *b = TransformOf(mid), *c = TransformOf(tip);
  if (a && b && c) Capture(m_rest, {a, b, c});
}

void TwoBoneIKConstraint::Solve() {
  Transform *ta = TransformOf(root), *tb = TransformOf(mid), *tc = TransformOf(tip);
  Transform* tt = TransformOf(target);
  if (!ta || !tb || !tc || !tt) {
    WarnOnce(m_warned, *this, "two-bone constraint", !tt ? "target" : "root, mid or tip bone");
    return;
  }
  std::vector<Transform*> bones{ta, tb, tc};
  // Capture must precede the restore, which needs stored values. The restore also runs at weight
  // 0, so the chain then shows its rest rotations rather than the last solve.
  if (!m_rest.captured) Capture(m_rest, bones);
  Restore(m_rest, bones, false);
  float w = Weight(weight);
  if (w <= 0) return;

  glm::vec3 a = ta->position(), b = tb->position(), c = tc->position();
  glm::quat aRot = ta->rotation(), bRot = tb->rotation(), cRot = tc->rotation();
  float upper = glm::length(b - a), lower = glm::length(c - b);
  // A bone without length has no direction, and the cosine below would divide by zero.
  if (upper < kTiny || lower < kTiny) return;
  // At position weight 0 the goal is the tip's own rest position, so the chain is not pulled
  // towards the target.
  glm::vec3 goal = glm::mix(c, tt->position(), Weight(targetPositionWeight));
  glm::vec3 toGoal = goal - a;
  float dist = glm::length(toGoal);
  // With the goal on the root there is no direction to it. The line to the tip is used instead, or
  // the upper bone's if the tip is on the root too.
  glm::vec3 dir = dist > kTiny ? toGoal / dist : glm::normalize(glm::length(c - a) > kTiny ? c - a : b - a);
  // The chain cannot fold tighter than the difference of its bones nor stretch past their sum;
  // the hair inside keeps the triangle from degenerating into a line with no bend plane.
  float slack = 1e-4f * (upper + lower);
  // For bones of 2 and 1 the slack is 0.0003, so a target 5 away gives a reach of 2.9997 and one
  // 0.5 away gives 1.0003.
  float reach = std::clamp(dist, std::abs(upper - lower) + slack, upper + lower - slack);

  glm::vec3 bend = b - a;
  if (Transform* th = TransformOf(hint)) bend = glm::mix(bend, th->position() - a, Weight(hintWeight));
  // Removing the part along `dir` leaves the sideways direction in which the middle joint bends
  // out.
  bend -= dir * glm::dot(bend, dir);
  // The mixed bend lies on the line to the goal, as with a hint placed there. The chain's own bend
  // is tried next; a straight chain has none and gets an arbitrary perpendicular.
  if (glm::length(bend) < kTiny * (upper + lower)) {
    glm::vec3 own = (b - a) - dir * glm::dot(b - a, dir);
    bend = glm::length(own) > kTiny ? own : AnyPerpendicular(dir);
  }
  bend = glm::normalize(bend);

  // Law of cosines for the angle at the root. With bones 3 and 4 and reach 5 it is (9 + 25 - 16) /
  // 30 = 0.6, which puts the middle joint 1.8 along `dir` and 2.4 along `bend`, exactly 4 from the
  // tip goal.
  float cosRoot = std::clamp((upper * upper + reach * reach - lower * lower) / (2 * upper * reach), -1.0f, 1.0f);
  glm::vec3 midGoal = a + dir * (cosRoot * upper) + bend * (std::sqrt(1 - cosRoot * cosRoot) * upper);
  glm::vec3 tipGoal = a + dir * reach;

  glm::quat turnRoot = FromTo(b - a, midGoal - a);
  // Turning the root carries the lower bone along, so the middle joint's turn is measured from
  // where the tip is after that, not from its rest position.
  glm::vec3 tipAfterRoot = midGoal + turnRoot * (c - b);
  glm::quat turnMid = FromTo(tipAfterRoot - midGoal, tipGoal - midGoal);
  // World rotations are set from root to tip: turning a parent afterwards would carry its child
  // away from the rotation just given to it.
  ta->SetRotation(glm::normalize(turnRoot * aRot));
  tb->SetRotation(glm::normalize(turnMid * turnRoot * bRot));
  glm::quat tipCarried = glm::normalize(turnMid * turnRoot * cRot);
  tc->SetRotation(Nlerp(tipCarried, tt->rotation(), Weight(targetRotationWeight)));

  // Blending local rotations gives each joint its share of the turn and keeps bone lengths. The
  // tip therefore moves on a curve and need not cover exactly the fraction w of the distance.
  if (w < 1)
    for (size_t i = 0; i < bones.size(); ++i)
      bones[i]->SetLocalRotation(Nlerp(m_rest.localRotations[i], bones[i]->localRotation(), w));
}

// Aim.

void MultiAimConstraint::Describe(TypeBuilder<MultiAimConstraint>& t) {
  t.Field("constrainedObject", &MultiAimConstraint::constrainedObject);
  t.Field("sourceObjects", &MultiAimConstraint::sourceObjects);
  t.Field("aimAxis", &MultiAimConstraint::aimAxis);
  t.Field("upAxis", &MultiAimConstraint::upAxis);
  t.Field("worldUpVector", &MultiAimConstraint::worldUpVector);
  t.Field("offset", &MultiAimConstraint::offset);
  t.Field("weight", &MultiAimConstraint::weight);
  t.ExecutionOrder(kMultiAimOrder);
}

void MultiAimConstraint::LateUpdate() { Solve(); }

void MultiAimConstraint::CaptureRestPose() {
  if (Transform* t = TransformOf(constrainedObject)) Capture(m_rest, {t});
}

void MultiAimConstraint::Solve() {
  Transform* t = TransformOf(constrainedObject);
  if (!t) {
    WarnOnce(m_warned, *this, "aim constraint", "constrained object");
    return;
  }
  if (!m_rest.captured) Capture(m_rest, {t});
  Restore(m_rest, {t}, false);
  float w = Weight(weight);
  glm::vec3 sum(0);
  float total = 0;
  for (const WeightedTransform& s : sourceObjects)
    if (Transform* st = TransformOf(s.object); st && Weight(s.weight) > 0) {
      // Dividing by the total later means only the ratio of weights matters: sources at x = 0 with
      // weight 1 and x = 3 with weight 0.5 give 1.5 / 1.5 = 1.
      sum += st->position() * Weight(s.weight);
      total += Weight(s.weight);
    }
  if (w <= 0 || total <= 0) return;
  glm::vec3 dir = sum / total - t->position();
  // LookBasis normalizes both vectors, so neither may be zero. Returning here leaves the restored
  // rest rotation.
  if (glm::length(dir) < kTiny || glm::length(aimAxis) < kTiny) return;
  // Read from the right: the inverse takes the object's aim axis to z and its up axis towards y,
  // then the first basis takes z to `dir` and y towards the world up.
  glm::quat aimed = LookBasis(dir, worldUpVector) * glm::inverse(LookBasis(aimAxis, upAxis));
  // Multiplied on the right, so the offset turns about the object's own axes rather than the
  // world's.
  aimed = glm::normalize(aimed * Transform::EulerToQuat(offset));
  t->SetRotation(Nlerp(t->rotation(), aimed, w));
}

// Parent.

void MultiParentConstraint::Describe(TypeBuilder<MultiParentConstraint>& t) {
  t.Field("constrainedObject", &MultiParentConstraint::constrainedObject);
  t.Field("sourceObjects", &MultiParentConstraint::sourceObjects);
  t.Field("maintainOffset", &MultiParentConstraint::maintainOffset);
  t.Field("constrainPosition", &MultiParentConstraint::constrainPosition);
  t.Field("constrainRotation", &MultiParentConstraint::constrainRotation);
  t.Field("weight", &MultiParentConstraint::weight);
  t.ExecutionOrder(kMultiParentOrder);
}

void MultiParentConstraint::LateUpdate() { Solve(); }

void MultiParentConstraint::CaptureRestPose() {
  Transform* t = TransformOf(constrainedObject);
  if (!t) return;
  Capture(m_rest, {t});
  // Zero and identity offsets make the object take the source's pose. They stay in place without
  // maintainOffset and for sources that are missing now.
  m_offsetPositions.assign(sourceObjects.size(), glm::vec3(0));
  m_offsetRotations.assign(sourceObjects.size(), glm::quat(1, 0, 0, 0));
  if (!maintainOffset) return;
  for (size_t i = 0; i < sourceObjects.size(); ++i)
    if (Transform* st = TransformOf(sourceObjects[i].object)) {
      // The offset is stored in the source's frame, so Solve can turn it with the source. For a
      // source turned 90 degrees about y and an object 2 away along world z, it is (-2, 0, 0).
      // Scale plays no part.
      glm::quat inv = glm::inverse(st->rotation());
      m_offsetPositions[i] = inv * (t->position() - st->position());
      m_offsetRotations[i] = glm::normalize(inv * t->rotation());
    }
}

void MultiParentConstraint::Solve() {
  Transform* t = TransformOf(constrainedObject);
  if (!t) {
    WarnOnce(m_warned, *this, "parent constraint", "constrained object");
    return;
  }
  // Offsets match sources by index, so a changed number of sources captures again, taking the
  // object's present pose as the new rest pose.
  if (!m_rest.captured || m_offsetPositions.size() != sourceObjects.size()) CaptureRestPose();
  Restore(m_rest, {t}, true);
  float w = Weight(weight);
  glm::vec3 pos(0);
  // An empty sum, not a rotation; it becomes one only when normalized at the end.
  glm::quat rot(0, 0, 0, 0);
  float total = 0;
  bool first = true;
  glm::quat reference(1, 0, 0, 0);
  for (size_t i = 0; i < sourceObjects.size(); ++i) {
    Transform* st = TransformOf(sourceObjects[i].object);
    float sw = Weight(sourceObjects[i].weight);
    if (!st || sw <= 0) continue;
    glm::quat sr = st->rotation();
    glm::quat carried = glm::normalize(sr * m_offsetRotations[i]);
    if (first) reference = carried;
    first = false;
    // Opposite signs of nearly equal rotations would cancel in the sum. Aligning each with the
    // first counting source also keeps the sum from being zero.
    if (glm::dot(reference, carried) < 0) carried = -carried;
    pos += (st->position() + sr * m_offsetPositions[i]) * sw;
    rot = glm::quat(rot.w + carried.w * sw, rot.x + carried.x * sw, rot.y + carried.y * sw, rot.z + carried.z * sw);
    total += sw;
  }
  // Checked after the restore, so the object rests in its captured pose when nothing pulls on it.
  if (w <= 0 || total <= 0) return;
  if (constrainPosition) t->SetPosition(glm::mix(t->position(), pos / total, w));
  if (constrainRotation) t->SetRotation(Nlerp(t->rotation(), glm::normalize(rot), w));
}

FW_REGISTER_COMPONENT(TwoBoneIKConstraint)
FW_REGISTER_COMPONENT(MultiAimConstraint)
FW_REGISTER_COMPONENT(MultiParentConstraint)

}  // namespace fw
