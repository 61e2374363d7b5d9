#pragma once
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// The sprint booster button of the gameplay screen: a rewarded ad that, once granted, slows
/// the opponents and widens the camera. One per race.
class BoostersManager : public fw::Component {
  FW_COMPONENT(BoostersManager)
 public:
  fw::Ref<fw::GameObject> sprintBoosterBtn;
  fw::Ref<fw::GameObject> sprintBoosterLineVfx;

  static void Describe(fw::TypeBuilder<BoostersManager>& t);

  void SprintBooster();
  void DeActivateBooster();
  /// What a granted reward does (the ad's reward callback calls it).
  void GrantBooster();

  /// The rewarded ad's callbacks for a press on this level: each logs its result event with
  /// that level; the reward callback also grants the booster. They hold this component by
  /// handle and do nothing once it is gone.
  struct RewardedCallbacks {
    std::function<void()> onViewSuccess, onViewFail, onRewardGranted;
  };
  RewardedCallbacks MakeCallbacks(int level);

 private:
  void LogEvent(const std::string& name);
};
