#pragma once
#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "game/ads/ad_action.h"

namespace fw::ui {
class Button;
}

/// When an ad button loads its ad: only when told, when created, every time it is enabled, or
/// on the press itself (load, then show).
enum class LoadingTypes { Custom = 0, Awake = 1, Enable = 2, Instant = 3 };

/// What the three ad buttons share: the UI button on the same object shows the format's ad on a
/// press and is pressable only while the primary network can show ads.
class AdButton : public fw::Component {
 public:
  int _adIndex = -1;
  LoadingTypes _loadingType = LoadingTypes::Custom;
  bool _reload = true;
  fw::ActionList _onAdRequested, _onLoadSuccess, _onLoadFail, _onAdOpen, _onAdClose, _onViewSuccess, _onViewFail;
  fw::Ref<fw::ui::Button> _button;
  bool _canShowAd = false;

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  virtual void LoadAd() = 0;
  virtual void DisplayAd() = 0;
  void SetIndex(int adIndex) { _adIndex = adIndex; }
  void SetReload(bool reload) { _reload = reload; }

 protected:
  template <class D>
  static void DescribeButton(fw::TypeBuilder<D>& t) {
    t.template Field<int>("_adIndex", &AdButton::_adIndex)
        .template Field<LoadingTypes>("_loadingType", &AdButton::_loadingType)
        .template Field<bool>("_reload", &AdButton::_reload)
        .template Field<fw::ActionList>("_onAdRequested", &AdButton::_onAdRequested)
        .template Field<fw::ActionList>("_onLoadSuccess", &AdButton::_onLoadSuccess)
        .template Field<fw::ActionList>("_onLoadFail", &AdButton::_onLoadFail)
        .template Field<fw::ActionList>("_onAdOpen", &AdButton::_onAdOpen)
        .template Field<fw::ActionList>("_onAdClose", &AdButton::_onAdClose)
        .template Field<fw::ActionList>("_onViewSuccess", &AdButton::_onViewSuccess)
        .template Field<fw::ActionList>("_onViewFail", &AdButton::_onViewFail);
  }
  /// A callback that raises one of this button's events (nothing once the button is gone).
  AdAction Raise(fw::ActionList AdButton::*event);
};

