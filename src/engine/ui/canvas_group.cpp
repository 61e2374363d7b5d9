/*
 * Decides whether an object accepts interaction by walking from it up through its parents and
 * asking the enabled groups on the way.
 */
#include "engine/ui/canvas_group.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace fw::ui {

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& t) {
  t.Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

bool CanvasGroup::AllowsInteraction(const GameObject* object) {
  for (const Transform* t = object ? &object->transform() : nullptr; t; t = t->parent()) {
    const CanvasGroup* g = t->gameObject()->GetComponent<CanvasGroup>();
    if (!g || !g->enabled()) continue;
    // Tested before ignoreParentGroups, so a group that cuts off its parents can still forbid
    // interaction itself.
    if (!g->interactable) return false;
    if (g->ignoreParentGroups) break;
  }
  return true;
}

FW_REGISTER_COMPONENT(CanvasGroup)

}  // namespace fw::ui
