#pragma once
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace fw {

class GameObject;

enum class Space { World, Self };

/// Pose of a scene object in its parent's space. The world is Y-up with +Z forward and +X right
/// (a left-handed convention: a positive yaw turns forward towards right). Angles are degrees
/// wherever Euler angles appear; quaternions are glm's.
class Transform {
 public:
  explicit Transform(GameObject* owner) : m_owner(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* gameObject() const { return m_owner; }

  // Local pose.
  const glm::vec3& localPosition() const { return m_localPosition; }
  void SetLocalPosition(const glm::vec3& p) { m_localPosition = p; Touch(); }
  const glm::quat& localRotation() const { return m_localRotation; }
  void SetLocalRotation(const glm::quat& q);
  const glm::vec3& localScale() const { return m_localScale; }
  void SetLocalScale(const glm::vec3& s) { m_localScale = s; Touch(); }
  glm::vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  // World pose.
  glm::vec3 position() const;
  void SetPosition(const glm::vec3& p);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& q);
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);
  glm::vec3 lossyScale() const;

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  void SetForward(const glm::vec3& forward);

  glm::mat4 localMatrix() const;
  /// Cached: recomputed only after this transform or one of its ancestors changed.
  const glm::mat4& localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }

  void Translate(const glm::vec3& delta, Space space = Space::Self);
  void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
  void Rotate(const glm::vec3& axis, float degrees, Space space = Space::Self);
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

  // Hierarchy.
  Transform* parent() const { return m_parent; }
  Transform* root();
  /// Re-parents; with worldPositionStays the world pose is kept, otherwise the local pose is.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  size_t childCount() const { return m_children.size(); }
  Transform* GetChild(size_t i) const { return m_children[i]; }
  const std::vector<Transform*>& children() const { return m_children; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  /// Finds a descendant by a '/'-separated path of names ("Body/Hand").
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* other) const;

  /// Grows on every change of this transform's local pose or parent. Systems that mirror poses
  /// (physics) compare it to notice moves made by game code.
  uint64_t version() const { return m_version; }
  /// Changes whenever the world pose may have changed: a local pose or parent change of this
  /// transform or of any ancestor since the last call. Costs a load while nothing on the chain
  /// changed, so systems that mirror thousands of static objects can ask it every step.
  uint64_t chainVersion() const;

  /// Euler conversion used everywhere: applied Z, then X, then Y.
  static glm::quat EulerToQuat(const glm::vec3& degrees);
  static glm::vec3 QuatToEuler(const glm::quat& q);

 private:
  friend class GameObject;
  friend class World;
  void Touch() {
    ++m_version;
    MarkWorldDirty();
  }
  void MarkWorldDirty();
  void DetachFromParent();

  GameObject* m_owner;
  glm::vec3 m_localPosition{0};
  glm::quat m_localRotation{1, 0, 0, 0};
  glm::vec3 m_localScale{1};
  Transform* m_parent = nullptr;
  std::vector<Transform*> m_children;
  uint64_t m_version = 0;
  // The chain version follows the same rule as the matrix: a transform whose chain version is
  // current has ancestors whose versions are current too. Kept beside the version, in the line
  // the physics step reads for every static collider.
  mutable uint64_t m_chainVersion = 0;
  mutable bool m_chainDirty = true;
  // The local-to-world matrix, kept until this transform or an ancestor changes. A dirty
  // transform's descendants are always dirty too, so marking stops at the first dirty one.
  mutable glm::mat4 m_world{1.0f};
  mutable bool m_worldDirty = true;
  bool m_watched = false;  // the object has watchers to tell when this transform is marked dirty
};

}  // namespace fw
