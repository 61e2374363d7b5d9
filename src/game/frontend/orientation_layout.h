#pragma once
#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw::ui {
class RectTransform;
}

/// Places a UI rectangle one way on a landscape screen (as authored) and another on a portrait
/// one, switching whenever the screen turns: the selection screen's item panel sits beside the
/// bicycle on a wide screen and under it on a tall one.
class OrientationLayout : public fw::Component {
  FW_COMPONENT(OrientationLayout)
 public:
  glm::vec2 portraitAnchorMin{0.5f, 0.0f};
  glm::vec2 portraitAnchorMax{0.5f, 0.0f};
  glm::vec2 portraitPivot{0.5f, 0.0f};
  glm::vec2 portraitPosition{0.0f, 20.0f};

  static void Describe(fw::TypeBuilder<OrientationLayout>& t);
  void Awake() override;
  void LateUpdate() override;

  /// Applies the layout of the current screen now.
  void Apply();
  bool portrait() const { return m_portrait; }

 private:
  fw::Ref<fw::ui::RectTransform> m_rect;
  glm::vec2 m_anchorMin{0.5f}, m_anchorMax{0.5f}, m_pivot{0.5f}, m_position{0.0f};
  bool m_portrait = false;
  bool m_applied = false;
};
