#pragma once
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/type_info.h"

namespace fw {

class GameObject;

/// IK constraints solve in LateUpdate, after every frame's Update and tweens, so the targets a
/// behaviour moved this frame count at once. Parents before limbs: multi-parent constraints
/// (which carry whole bodies) first, then two-bone chains, then aims; within one kind, in
/// creation (scene file) order, so list a chain's parents before its children.
inline constexpr int kMultiParentOrder = 1000;
inline constexpr int kTwoBoneOrder = 1010;
inline constexpr int kMultiAimOrder = 1020;

/// A source object with its share in a blend.
struct WeightedTransform {
  Ref<GameObject> object;
  float weight = 1;
  bool operator==(const WeightedTransform&) const = default;
};

/// Written as {"object": "id", "weight": 0.5} or as the bare id (weight 1). Weights are 0..1.
template <>
struct FieldTraits<WeightedTransform> {
  static Status Read(const Json& j, WeightedTransform& out, const FieldContext& ctx);
};

/// The pose the constraints start from each frame: the constrained bones' local poses when the
/// constraint first solved. Solving from it every frame (instead of from last frame's result)
/// keeps a partial weight a partial pull rather than a slow creep to the full solve.
struct IKRestPose {
  bool captured = false;
  std::vector<glm::vec3> localPositions;
  std::vector<glm::quat> localRotations;
};

/// Bends a chain root → mid → tip so that the tip reaches `target` (or points at it from the
/// fully stretched chain when it is too far). The bend happens in the plane of the root, the
/// target and `hint` (or the chain's own bend without one). The tip takes the target's
/// rotation by `targetRotationWeight`. `weight` blends the whole solve over the rest pose:
/// 0 leaves the pose alone. Only rotations change, so bone lengths stay. Missing bones are
/// logged once and the chain is left alone. Main thread.
class TwoBoneIKConstraint : public Component {
  FW_COMPONENT(TwoBoneIKConstraint)
 public:
  Ref<GameObject> root, mid, tip;
  Ref<GameObject> target, hint;
  float weight = 1;
  float targetPositionWeight = 1;
  float targetRotationWeight = 1;
  float hintWeight = 1;

  static void Describe(TypeBuilder<TwoBoneIKConstraint>& t);
  void LateUpdate() override;
  /// Solves now (LateUpdate does it each frame).
  void Solve();
  /// Takes the bones' current local rotations as the rest pose.
  void CaptureRestPose();

 private:
  IKRestPose m_rest;
  bool m_warned = false;
};

/// Turns `constrainedObject` so that its local `aimAxis` points at the weighted average of the
/// sources' positions, keeping its local `upAxis` as close to `worldUpVector` as it can; `offset`
/// (degrees, local) is applied after aiming. Sources of weight 0 do not count; with no
/// counting source the object keeps its rest rotation. Main thread.
class MultiAimConstraint : public Component {
  FW_COMPONENT(MultiAimConstraint)
 public:
  Ref<GameObject> constrainedObject;
  std::vector<WeightedTransform> sourceObjects;
  glm::vec3 aimAxis{0, 0, 1};
  glm::vec3 upAxis{0, 1, 0};
  glm::vec3 worldUpVector{0, 1, 0};
  glm::vec3 offset{0};
  float weight = 1;

  static void Describe(TypeBuilder<MultiAimConstraint>& t);
  void LateUpdate() override;
  void Solve();
  void CaptureRestPose();

 private:
  IKRestPose m_rest;
  bool m_warned = false;
};

/// Makes `constrainedObject` follow its sources as if it were their child: each source carries
/// it with the offset it had when the constraint first solved (`maintainOffset`; without it the
/// object takes the source's pose), and the sources' poses blend by their weights. Position and
/// rotation can each be left out. Main thread.
class MultiParentConstraint : public Component {
  FW_COMPONENT(MultiParentConstraint)
 public:
  Ref<GameObject> constrainedObject;
  std::vector<WeightedTransform> sourceObjects;
  bool maintainOffset = true;
  bool constrainPosition = true;
  bool constrainRotation = true;
  float weight = 1;

  static void Describe(TypeBuilder<MultiParentConstraint>& t);
  void LateUpdate() override;
  void Solve();
  /// Takes the current pose as the rest pose and the sources' current offsets as theirs.
  void CaptureRestPose();

 private:
  IKRestPose m_rest;
  std::vector<glm::vec3> m_offsetPositions;
  std::vector<glm::quat> m_offsetRotations;
  bool m_warned = false;
};

}  // namespace fw
