#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class PreferenceStore;
}
namespace fw::ui {
class Image;
class Text;
}  // namespace fw::ui

/// The skin-unlock panel's win reward: the next item fills up one third per won level; when the
/// third win completes it, a rewarded ad grants it.
class WinItemReward : public fw::Component {
  FW_COMPONENT(WinItemReward)
 public:
  fw::Ref<fw::ui::Image> itemProgressFill;
  fw::Ref<fw::ui::Image> itemFill;
  float itemProgress = 0;
  fw::Ref<fw::ui::Text> progressText;
  fw::Ref<fw::ui::Image> itemOutlinedImage;
  fw::Ref<fw::GameObject> lockedObjects;
  fw::Ref<fw::GameObject> unLockedObjects;

  static void Describe(fw::TypeBuilder<WinItemReward>& t);
  void OnEnable() override;

  /// The progress shown after a win, for the saved level (already raised past the won one).
  static float ProgressFor(int level);
  static std::string ProgressLabel(float progress);

  void GetReward();
  void NewReward();
  /// Grants the win reward into the saved state: the item unlocked and chosen, the next one
  /// due. Used by the reward callback whether or not the panel still exists.
  static void GrantReward(int winItemIndex, bool winSkin, const std::string& prefix, int itemIndex);

 private:
  /// The next reward is of the other kind and due to be drawn.
  static void NextKind(fw::PreferenceStore& prefs);
};
