#pragma once

#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// The free-ride park's own pause: a pause button hides the riding screen and stops time, the
/// pause panel resumes or goes home to the game's menu. The park has no race, so none of the
/// race screen's flow (interstitials, level counters) applies here.
class FreeRideMenu : public fw::Component {
  FW_COMPONENT(FreeRideMenu)
 public:
  fw::Ref<fw::GameObject> pause;
  fw::Ref<fw::GameObject> gameplay;

  static void Describe(fw::TypeBuilder<FreeRideMenu>& t);
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void Pause();
  void Resume();
  /// Back to the menu, which the game scene opens with.
  void Home();
};
