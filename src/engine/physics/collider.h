#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/graphics/mesh_data.h"
#include "engine/physics/physic_material.h"

namespace fw {

class Rigidbody;
namespace detail {
struct ColliderRecord;
class WorldImpl;
}  // namespace detail

/// The shape a collider stands for, in its object's local space before the object's scale.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule, Mesh, ConvexMesh };
  Kind kind = Kind::Box;
  glm::vec3 center{0};
  glm::vec3 size{1};   ///< box: full edge lengths
  float radius = 0.5f;  ///< sphere and capsule
  float height = 2.0f;  ///< capsule: end to end, including both caps
  int direction = 1;    ///< capsule axis: 0 x, 1 y, 2 z
  std::shared_ptr<const MeshData> mesh;

  bool operator==(const ColliderShape&) const = default;
};

/// Base of every collider. A collider on an object with a Rigidbody, or below one in the
/// hierarchy, is part of that body; any other collider is static and follows its Transform.
/// A trigger pushes nothing and reports overlaps through OnTriggerEnter/OnTriggerExit.
///
/// The shape and the trigger flag change through setters, which the physics world picks up at
/// its next step (or at once through RefreshShape); so do moves of the Transform and layer
/// changes. A static collider nothing changed costs the step nothing. The material is read at
/// every contact. Main thread only.
class Collider : public Component {
 public:
  PhysicMaterial material;

  bool isTrigger() const { return m_isTrigger; }
  void SetTrigger(bool trigger);

  static void Describe(TypeBuilder<Collider>& t);

  /// The body this collider belongs to, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  /// The shape in local space, from the subclass's fields.
  virtual ColliderShape shape() const = 0;
  /// True while a physics world simulates this collider.
  bool isRegistered() const { return m_physics != nullptr; }
  /// Applies changed fields (shape, trigger flag, pose) now rather than at the next step, so
  /// that queries see them at once.
  void RefreshShape();

  void OnEnable() override;
  void OnDisable() override;

 protected:
  /// The subclasses' setters call it: the world looks at this collider again at its next step.
  void ShapeChanged();

 private:
  friend class detail::WorldImpl;
  friend class CharacterController;
  detail::ColliderRecord* m_physics = nullptr;
  bool m_isTrigger = false;
};

}  // namespace fw
