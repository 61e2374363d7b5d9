/*
 * Loads on Awake or OnEnable as the loading type says, sends presses to the subclass's DisplayAd,
 * and copies the manager's readiness onto the button each frame.
 */
#include "game/ads/primary/ad_button.h"

#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "game/ads/primary/ad_manager.h"

void AdButton::Awake() {
  _button = gameObject()->GetComponent<fw::ui::Button>();
  fw::Ref<AdButton> self(this);
  if (fw::ui::Button* b = _button.Get())
    b->onClick.AddListener(fw::Ref<fw::Object>(this), [self] {
      if (AdButton* me = self.Get()) me->DisplayAd();
    });
  if (_loadingType == LoadingTypes::Awake) LoadAd();
}

void AdButton::OnEnable() {
  if (_loadingType == LoadingTypes::Enable) LoadAd();
}

void AdButton::Update() {
  AdManager* m = AdManager::Main.Get();
  bool can = m && m->CanShowAd();
  _canShowAd = can;
  // Comparing first avoids a SetInteractable call on frames where nothing changed.
  if (fw::ui::Button* b = _button.Get(); b && b->interactable != can) b->SetInteractable(can);
}

AdAction AdButton::Raise(fw::ActionList AdButton::*event) {
  fw::Ref<AdButton> self(this);
  return [self, event] {
    if (AdButton* me = self.Get()) (me->*event).Invoke();
  };
}

