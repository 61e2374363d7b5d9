#pragma once
#include <string>

#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/ui/sprite.h"

namespace fw::ui {
class Image;
class Text;
}  // namespace fw::ui

/// One item button of the selection screen (a rider skin, a bicycle or a hand): shows the ad
/// progress of a locked item, asks for a rewarded ad, unlocks the item when enough were watched
/// and hands the player's choice to the loadout selection.
class ItemUnlock : public fw::Component {
  FW_COMPONENT(ItemUnlock)
 public:
  int Index = 1;
  std::string Prefskey;
  int TotalAds = -1;
  fw::Ref<fw::ui::Image> itemBtn;
  fw::Ref<fw::ui::Image> itemImg;
  fw::Ref<fw::ui::Text> adsText;
  fw::Ref<fw::ui::Text> selectText;
  bool isSkin = false, isCycle = false, isHand = false;
  fw::ActionList onItemUnlocked;

  static void Describe(fw::TypeBuilder<ItemUnlock>& t);
  void Start() override;

  bool Unlocked() const;
  int AdCount() const;
  void LoadSelectionData();
  void AdWatched();
  void Select();
  void Unlock();
  void ApplyImage(const fw::ui::Sprite& sprite);

  /// Counts one watched ad for an item in the store and unlocks it at its total; the button may
  /// be gone by then (a late reward after a reload). Returns the new count.
  static int GrantAd(const std::string& prefix, int index, int totalAds);

 private:
  void ShowCount(int count);
  void OnReward();
};
