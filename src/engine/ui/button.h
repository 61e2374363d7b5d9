#pragma once
#include "engine/core/action_list.h"
#include "engine/ui/selectable.h"

namespace fw::ui {

/// A control that runs onClick when a finger goes down and comes up on it while it is
/// interactable. onClick holds the scene's actions (run first, in order) and listeners added by
/// code: button->onClick.AddListener(Ref<Object>(owner), [] { ... }).
class Button final : public Selectable, public IPointerClickHandler {
  FW_COMPONENT(Button)
 public:
  static void Describe(TypeBuilder<Button>& t);

  ActionList onClick;

  /// Runs onClick as a tap would (if interactable).
  void Press();

  void OnPointerClick(PointerEventData& e) override;
};

}  // namespace fw::ui
