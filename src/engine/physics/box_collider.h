#pragma once
#include "engine/physics/collider.h"

namespace fw {

/// A box of `size` (full edge lengths, local units) around `center`.
class BoxCollider : public Collider {
  FW_COMPONENT(BoxCollider)
 public:
  glm::vec3 center{0};
  glm::vec3 size{1};

  static void Describe(TypeBuilder<BoxCollider>& t);
  ColliderShape shape() const override;
};

}  // namespace fw
