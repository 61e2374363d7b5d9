#pragma once
#include "engine/physics/collider.h"

namespace fw {

/// A box of `size` (full edge lengths, local units) around `center`.
class BoxCollider : public Collider {
  FW_COMPONENT(BoxCollider)
 public:
  const glm::vec3& center() const { return m_center; }
  void SetCenter(const glm::vec3& center);
  const glm::vec3& size() const { return m_size; }
  void SetSize(const glm::vec3& size);

  static void Describe(TypeBuilder<BoxCollider>& t);
  ColliderShape shape() const override;

 private:
  glm::vec3 m_center{0};
  glm::vec3 m_size{1};
};

}  // namespace fw
