#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/ui/sprite.h"

namespace fw {
class PreferenceStore;
}
namespace fw::ui {
class Image;
}
namespace Dunmere {
class ForwardCharacterMover;
}
class ItemUnlock;
class PlayerOtherData;

/// Owns the player's loadout (rider skin, bicycle, hand): keeps the choices in the store, loads
/// "Cycles/Bmx<N>" under the mover's CycleParent with the skin and hand switched on, previews a
/// locked item without saving it and reverts the preview on leaving the screen. Also draws the
/// next win-reward item. A stored index the scene does not offer is shown and ridden as the
/// first item, and the stored value is kept.
class SelectionManager : public fw::Component {
  FW_COMPONENT(SelectionManager)
 public:
  static inline fw::Ref<SelectionManager> instance;

  fw::Ref<::ItemUnlock> currentSkinItem, previoustSkinItem;
  fw::Ref<::ItemUnlock> currentCycleItem, previoustCycleItem;
  fw::Ref<::ItemUnlock> currentHandItem, previoustHandItem;
  fw::Ref<::ItemUnlock> ItemUnlock;
  fw::ui::Sprite selectedSprite, normalSprite;
  fw::Ref<fw::ui::Image> skinImage, cycleImage, HandImage;
  std::vector<fw::ui::Sprite> outlinedSkins, filledSkins, outlinedCycles, filledCycles, outlinedHands, filledHands;
  std::vector<fw::Ref<::ItemUnlock>> skins, cycles, Hands;
  int currentSkinIndex = 0, currentCycleIndex = 0, currentHandIndex = 0;
  fw::Ref<Dunmere::ForwardCharacterMover> forwardCharacterMover;
  fw::Ref<PlayerOtherData> player;
  std::string cyclePrefix = "Cycles/Bmx";
  /// Where the selection camera looks at the loaded bicycle from (in its heading frame), and
  /// the point beside it that it aims at, so the bicycle stands clear of the item panel: to one
  /// side on a wide screen, above it on a tall one.
  glm::vec3 previewOffset{3.2f, 1.8f, 4.4f};
  glm::vec3 previewOffsetPortrait{4.6f, 2.6f, 6.4f};
  glm::vec3 previewFocusLandscape{-1.7f, 0.8f, 0.0f};
  glm::vec3 previewFocusPortrait{0.0f, -0.6f, 0.0f};

  static void Describe(fw::TypeBuilder<SelectionManager>& t);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  int SelectedSkin() const;
  int SelectedCycle() const;
  int SelectedHand() const;
  void SetSelectedSkin(int v);
  void SetSelectedCycle(int v);
  void SetSelectedHand(int v);
  /// The kind of the current win reward, as the draw read it: true a skin, false a bicycle.
  /// The one reading of "WinSkin" that decides what is drawn, shown and granted.
  bool WinSkin() const;
  static bool WinSkinIn(const fw::PreferenceStore& prefs);
  /// The win reward item as drawn, or null when there is nothing to win: nothing locked was
  /// left to draw, or the drawn item was unlocked since (its ads watched on the shop screen).
  ::ItemUnlock* WinRewardItem() const;
  /// "WinItemIndex" when there is nothing to win.
  static constexpr int kNoWinItem = -1;
  bool WinItemComplete() const;
  void SetWinItemComplete(bool v);
  int WinItemIndex() const;
  void SetWinItemIndex(int v);

  void LoadSelectionData();
  void LoadPlayer();
  void LoadPlayer(int bikeIndex, int skinIndex, int handIndex);
  void SelectItem(::ItemUnlock* itemUnlock);
  void SaveSelectedItem(bool isSkin, bool iscycle, bool ishand);
  void SetItemImages(bool isSkin, bool isCycle, bool isHand);
  void SetItemImages(bool isSkin, bool isCycle, bool isHand, int Index);
  void SelectSkin() { SetItemImages(true, false, false); }
  void SelectCycle() { SetItemImages(false, true, false); }
  void SelectHand() { SetItemImages(false, false, true); }
  /// Draws the next win reward when one is due, and again when the drawn item can no longer be
  /// granted.
  void WinItem();
  /// Draws among the locked items of the turn's kind; a kind with nothing left to draw hands
  /// the turn to the other one, and with neither there is nothing to win.
  void GiveRandomSkinItemIndex();
  fw::ui::Sprite GiveItemSprite() const;
  fw::ui::Sprite GiveOutlinedItemSprite() const;
  void UnlockItem(int index);
  void Back();

  /// The bicycle number actually loaded last, 0 when none could be.
  int loadedCycle() const { return m_loadedCycle; }

 private:
  PlayerOtherData* Spawn(int bikeIndex);
  void Load(int bikeIndex, int skinIndex, int handIndex, bool resetPosition, bool assignCamera);
  void SetSelectedPlayer();
  void AimSelectionCamera(PlayerOtherData* bike);
  fw::Ref<fw::GameObject> m_previewFocus;
  bool m_placedCamera = false;
  int m_loadedCycle = 0;
};
