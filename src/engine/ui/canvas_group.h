#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class GameObject;
}

namespace fw::ui {

/// Fades and locks a whole subtree: alpha multiplies every graphic below, interactable false
/// disables the buttons and sliders below, blocksRaycasts false lets touches pass through the
/// subtree to whatever lies under it. ignoreParentGroups starts afresh from this group.
class CanvasGroup final : public Component {
  FW_COMPONENT(CanvasGroup)
 public:
  static void Describe(TypeBuilder<CanvasGroup>& t);

  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  void SetAlpha(float a) { alpha = a; }

  /// False if an enabled group on this object or above forbids interaction.
  static bool AllowsInteraction(const GameObject* object);
};

}  // namespace fw::ui
