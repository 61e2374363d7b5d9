/*
 * Keeps the chosen skin, bicycle and hand in the preferences and puts the matching bicycle into
 * the scene. SelectItem() highlights an item and previews it without saving, SaveSelectedItem()
 * stores the choice and reloads, and Back() compares the previewed numbers with the saved ones.
 * Every new bicycle comes through Load(), which replaces the old one and reconnects the camera and
 * the mover. Saved skin, bicycle and hand numbers start at 1 while the lists start at 0; the index
 * of the win reward, also drawn and unlocked here, is a list position and starts at 0.
 */
#include "game/frontend/selection_manager.h"

#include <fmt/format.h>

#include "engine/camera/virtual_camera.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/prefs/preference_store.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/frontend/item_unlock.h"
#include "game/race/game_manager.h"
#include "game/race/player_data.h"
#include "game/race/player_other_data.h"
#include "game/race/pref_keys.h"
#include "game/race/scene_calls.h"
#include "game/riding/cycle_loader.h"
#include "game/riding/forward_character_mover.h"
#include "game/riding/player_config.h"

void SelectionManager::Describe(fw::TypeBuilder<SelectionManager>& t) {
  t.Field("ItemUnlock", &SelectionManager::ItemUnlock)
      .Field("selectedSprite", &SelectionManager::selectedSprite)
      .Field("normalSprite", &SelectionManager::normalSprite)
      .Field("skinImage", &SelectionManager::skinImage)
      .Field("cycleImage", &SelectionManager::cycleImage)
      .Field("HandImage", &SelectionManager::HandImage)
      .Field("outlinedSkins", &SelectionManager::outlinedSkins)
      .Field("filledSkins", &SelectionManager::filledSkins)
      .Field("outlinedCycles", &SelectionManager::outlinedCycles)
      .Field("filledCycles", &SelectionManager::filledCycles)
      .Field("outlinedHands", &SelectionManager::outlinedHands)
      .Field("filledHands", &SelectionManager::filledHands)
      .Field("skins", &SelectionManager::skins)
      .Field("cycles", &SelectionManager::cycles)
      .Field("Hands", &SelectionManager::Hands)
      .Field("forwardCharacterMover", &SelectionManager::forwardCharacterMover)
      .Field("cyclePrefix", &SelectionManager::cyclePrefix)
      .Field("previewOffset", &SelectionManager::previewOffset)
      .Field("previewOffsetPortrait", &SelectionManager::previewOffsetPortrait)
      .Field("previewFocusLandscape", &SelectionManager::previewFocusLandscape)
      .Field("previewFocusPortrait", &SelectionManager::previewFocusPortrait)
      .Method("LoadSelectionData", &SelectionManager::LoadSelectionData)
      .Method("SelectSkin", &SelectionManager::SelectSkin)
      .Method("SelectCycle", &SelectionManager::SelectCycle)
      .Method("SelectHand", &SelectionManager::SelectHand)
      .Method("WinItem", &SelectionManager::WinItem)
      .Method("Back", &SelectionManager::Back);
}
FW_REGISTER_COMPONENT(SelectionManager)

namespace {
// Methods of other managers this file calls by name.
namespace Calls {
const SceneCalls::Method AssignPlayer{"AiBrain", "AssignPlayer"};
}  // namespace Calls

// Entry `index` of a list the scene authored, or the first one (logged) when the stored value
// points past it.
template <class T>
const T* EntryOr0(const std::vector<T>& items, int index, const char* what) {
  // Null comes back just for an empty list. With 6 entries, a stored 9 arrives as index 8, is
  // logged as 9 and gives entry 0. The pointer leads into the list itself, so it must not be kept
  // across a change of the list.
  if (items.empty()) return nullptr;
  if (index < 0 || index >= static_cast<int>(items.size())) {
    fw::Log::Warning("selection: {} {} is not offered ({} in the scene); showing the first", what, index + 1,
                     items.size());
    return &items[0];
  }
  return &items[index];
}

int Clamped(int index, size_t count, const char* what) {
  // An index out of range goes to the first entry, not to the nearest: 7 of 5 gives 0, not 4. An
  // empty list gives 0 as well, so the result is not proof that an entry exists.
  if (count == 0) return 0;
  if (index < 0 || index >= static_cast<int>(count)) {
    fw::Log::Warning("selection: {} {} is not on this bicycle ({} there); using the first", what, index + 1, count);
    return 0;
  }
  return index;
}

void SetImage(const fw::Ref<fw::ui::Image>& image, const fw::ui::Sprite* sprite) {
  // A null sprite, as EntryOr0() gives for an empty list, leaves the picture as it was.
  if (fw::ui::Image* img = image.Get(); img && sprite) img->sprite = *sprite;
}

}  // namespace

void SelectionManager::Awake() {
  // The first manager to wake keeps the place; a later one does not take it over.
  if (!instance) instance = this;
}

void SelectionManager::OnDestroy() {
  // Only the registered manager clears the pointer, so the end of a second one does not unregister
  // the first.
  if (instance.Get() == this) instance = nullptr;
}

void SelectionManager::Start() { LoadSelectionData(); }

// The default of 1 is the first entry, so a new player starts with the first skin, bicycle and
// hand.
int SelectionManager::SelectedSkin() const { return engine().prefs().GetInt(PrefKeys::SelectedSkin, 1); }
int SelectionManager::SelectedCycle() const { return engine().prefs().GetInt(PrefKeys::SelectedCycle, 1); }
int SelectionManager::SelectedHand() const { return engine().prefs().GetInt(PrefKeys::SelectedHand, 1); }
void SelectionManager::SetSelectedSkin(int v) { (void)engine().prefs().SetInt(PrefKeys::SelectedSkin, v); }
void SelectionManager::SetSelectedCycle(int v) { (void)engine().prefs().SetInt(PrefKeys::SelectedCycle, v); }
void SelectionManager::SetSelectedHand(int v) { (void)engine().prefs().SetInt(PrefKeys::SelectedHand, v); }
bool SelectionManager::WinSkin() const { return WinSkinIn(engine().prefs()); }
bool SelectionManager::WinSkinIn(const fw::PreferenceStore& prefs) {
  return prefs.GetInt(PrefKeys::WinSkin, PrefKeys::WinSkinDefaultInLoadout) == 1;
}

::ItemUnlock* SelectionManager::WinRewardItem() const {
  // The stored index is a position in whichever list WinSkin() names, so the two values belong
  // together and have to be changed together.
  const auto& list = WinSkin() ? skins : cycles;
  int index = WinItemIndex();
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  ::ItemUnlock* item = list[index].Get();
  // An item unlocked since the draw no longer counts as a reward, which makes WinItem() draw
  // another.
  return item && !item->Unlocked() ? item : nullptr;
}
bool SelectionManager::WinItemComplete() const {
  return engine().prefs().GetInt(PrefKeys::WinItemComplete, PrefKeys::WinItemCompleteDefault) == 1;
}
void SelectionManager::SetWinItemComplete(bool v) { (void)engine().prefs().SetInt(PrefKeys::WinItemComplete, v ? 1 : 0); }
int SelectionManager::WinItemIndex() const {
  return engine().prefs().GetInt(PrefKeys::WinItemIndex, PrefKeys::WinItemIndexDefault);
}
void SelectionManager::SetWinItemIndex(int v) { (void)engine().prefs().SetInt(PrefKeys::WinItemIndex, v); }

void SelectionManager::LoadSelectionData() {
  SetItemImages(true, false, false);
  SetItemImages(false, true, false);
  // Comes after the lists have been authored into the scene and before the bicycle is loaded: it
  // may change the stored reward but not the saved loadout.
  WinItem();
  LoadPlayer();
  // Pairs items and sprites by position and stops at the end of the shorter list; an empty item
  // reference is passed over without shifting the ones after it.
  auto fill = [](std::vector<fw::Ref<::ItemUnlock>>& items, const std::vector<fw::ui::Sprite>& sprites) {
    for (size_t k = 0; k < items.size() && k < sprites.size(); ++k)
      if (::ItemUnlock* item = items[k].Get())
        if (fw::ui::Image* img = item->itemImg.Get()) img->sprite = sprites[k];
  };
  fill(skins, filledSkins);
  fill(cycles, filledCycles);
  fill(Hands, filledHands);
}

PlayerOtherData* SelectionManager::Spawn(int bikeIndex) {
  Dunmere::ForwardCharacterMover* mover = forwardCharacterMover.Get();
  if (!mover) {
    // The mover may be left unset in the scene. It is then taken from the loader and kept, since
    // Load() needs it again to connect the wheel and handlebar.
    if (CycleLoader* loader = CycleLoader::instance.Get()) mover = loader->forwardCharacterMover.Get();
    forwardCharacterMover = mover;
  }
  fw::GameObject* parentObject = mover ? mover->CycleParent.Get() : nullptr;
  // The number is appended to the prefix as it is, starting at 1: bicycle 3 loads the prefix
  // followed by "3".
  std::string path = fmt::format("{}{}", cyclePrefix, bikeIndex);
  auto spawned = engine().scenes().loader().InstantiatePrefab(path, parentObject ? &parentObject->transform() : nullptr);
  if (!spawned) {
    fw::Log::Error("selection: bicycle {}: {}; skipped", path, spawned.error());
    return nullptr;
  }
  fw::GameObject* root = spawned.value();
  PlayerOtherData* data = root->GetComponent<PlayerOtherData>();
  // Load() reads the PlayerConfig without checking it again, so a bicycle lacking either component
  // must not get past this point.
  if (data && root->GetComponent<PlayerConfig>()) return data;
  fw::Log::Error("selection: bicycle {} lacks its PlayerOtherData or PlayerConfig; skipped", path);
  // Switched off first, so that the rejected bicycle takes no part in the scene, whenever its
  // destruction takes effect.
  root->SetActive(false);
  engine().world().Destroy(root);
  return nullptr;
}

void SelectionManager::Load(int bikeIndex, int skinIndex, int handIndex, bool resetPosition, bool assignCamera) {
  // One bicycle at a time: whatever the loader or an earlier load put there goes first.
  CycleLoader* loader = CycleLoader::instance.Get();
  for (PlayerOtherData* old : {player.Get(), loader ? loader->player.Get() : nullptr}) {
    if (!old) continue;
    old->gameObject()->SetActive(false);
    engine().world().Destroy(old->gameObject());
  }
  player = nullptr;
  // Both references are cleared before the spawn, so a failed load leaves null behind and not the
  // bicycle just destroyed.
  if (loader) loader->player = nullptr;
  PlayerOtherData* bike = Spawn(bikeIndex);
  // 0 means that no bicycle is loaded, since real numbers start at 1.
  m_loadedCycle = bike ? bikeIndex : 0;
  // A failed bicycle 7 falls back to bicycle 1 and m_loadedCycle becomes 1, while the saved choice
  // stays 7. A failed bicycle 1 is not tried twice.
  if (!bike && bikeIndex != 1) {
    bike = Spawn(1);
    m_loadedCycle = bike ? 1 : 0;
  }
  if (!bike) {
    fw::Log::Error("selection: no bicycle could be loaded");
    return;
  }
  player = bike;
  if (loader) loader->player = bike;
  // Skin and hand are checked against this bicycle's own lists, as it may have fewer than the
  // screen offers.
  bike->EnableBiker(Clamped(skinIndex - 1, bike->bikers.size(), "skin"));
  bike->EnableHand(Clamped(handIndex - 1, bike->Hands.size(), "hand"));
  if (resetPosition) {
    // Local values: the bicycle lands exactly on its parent, unturned. The quaternion is given
    // with w first, so this is the identity.
    bike->transform().SetLocalPosition(glm::vec3(0));
    bike->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
  }
  AimSelectionCamera(bike);
  // Called once player and the loader both point to the new bicycle, so that code reached from
  // here finds the new one.
  SceneCalls::Call(Calls::AssignPlayer);
  // Previews pass false and leave the player's camera assignment alone.
  if (GameManager* gm = GameManager::instance.Get(); gm && assignCamera) gm->AssignPlayerToCamera();
  SetSelectedPlayer();
  if (Dunmere::ForwardCharacterMover* mover = forwardCharacterMover.Get()) {
    PlayerConfig* config = bike->gameObject()->GetComponent<PlayerConfig>();
    // The mover's earlier references belonged to the bicycle destroyed above, so they are replaced
    // on each successful load.
    mover->frontWheel = config->frontWheel;
    mover->handlePivot = config->handlePivot;
  }
  // A fresh bicycle comes with its rider's full body: in a race that body would sit in the
  // first-person view.
  if (GameManager* gm = GameManager::instance.Get()) gm->KeepFirstPerson();
}

void SelectionManager::AimSelectionCamera(PlayerOtherData* bike) {
  GameManager* gm = GameManager::instance.Get();
  fw::VirtualCamera* cam = gm ? gm->selectionCam.Get() : nullptr;
  if (!cam) return;
  fw::GameObject* focus = m_previewFocus.Get();
  if (!focus) {
    // Beside the bicycle's parent, not on the bicycle: every load replaces the bicycle.
    focus = engine().world().CreateObject("Preview Focus", bike->transform().parent());
    m_previewFocus = focus;
  }
  const fw::Screen& screen = engine().screen();
  // A square screen counts as landscape.
  bool portrait = screen.height > screen.width;
  focus->transform().SetLocalPosition(portrait ? previewFocusPortrait : previewFocusLandscape);
  cam->follow = bike->gameObject();
  cam->lookAt = focus;
  // A camera the scene left without a placement gets one that frames the bicycle.
  if (cam->body == fw::CameraBody::None || m_placedCamera) {
    cam->body = fw::CameraBody::FollowOffset;
    cam->followOffset = portrait ? previewOffsetPortrait : previewOffset;
    // Remembers that the placement came from here. The body is no longer None at the next load,
    // and without this flag a screen turned since then would keep the offset of the other
    // orientation.
    m_placedCamera = true;
  }
}

void SelectionManager::SetSelectedPlayer() {
  GameManager* gm = GameManager::instance.Get();
  PlayerOtherData* bike = player.Get();
  if (!gm || !bike || bike->bikers.empty()) return;
  // Takes the saved skin, not the previewed one, so a locked item on show does not become the
  // selected player.
  int skin = SelectedSkin() - 1;
  // The same fallback to the first rider as Clamped() makes in Load(), here without a log line.
  if (skin < 0 || skin >= static_cast<int>(bike->bikers.size())) skin = 0;
  fw::GameObject* rider = bike->bikers[skin].Get();
  PlayerData* data = rider ? rider->GetComponentInChildren<PlayerData>(true) : nullptr;
  gm->SelectedPlayer = data ? data->gameObject() : nullptr;
}

void SelectionManager::LoadPlayer() {
  fw::Log::Debug("Load Player");
  Load(SelectedCycle(), SelectedSkin(), SelectedHand(), true, true);
}

void SelectionManager::LoadPlayer(int bikeIndex, int skinIndex, int handIndex) {
  // A preview: a locked item on the rider, nothing saved.
  Load(bikeIndex, skinIndex, handIndex, true, false);
}

void SelectionManager::SelectItem(::ItemUnlock* item) {
  if (!item) return;
  fw::Ref<::ItemUnlock>* current = nullptr;
  fw::Ref<::ItemUnlock>* previous = nullptr;
  if (item->isSkin) current = &currentSkinItem, previous = &previoustSkinItem;
  else if (item->isCycle) current = &currentCycleItem, previous = &previoustCycleItem;
  else if (item->isHand) current = &currentHandItem, previous = &previoustHandItem;
  else return;
  // Choosing the current item again changes nothing. Going on would make it its own previous item
  // and load the same preview once more.
  if (current->Get() == item) return;
  *previous = *current;
  // On the first choice of a kind there is no previous item and no frame to reset.
  if (::ItemUnlock* prev = previous->Get())
    if (fw::ui::Image* frame = prev->itemBtn.Get()) frame->sprite = normalSprite;
  *current = item;
  if (fw::ui::Image* frame = item->itemBtn.Get()) frame->sprite = selectedSprite;
  // Comes last because it loads the preview; nothing is saved until SaveSelectedItem().
  SetItemImages(item->isSkin, item->isCycle, item->isHand, item->Index);
}

void SelectionManager::SaveSelectedItem(bool isSkin, bool iscycle, bool ishand) {
  // Exactly one kind must be named. With none or several nothing is stored, but the saved loadout
  // is still loaded below.
  if (int(isSkin) + int(iscycle) + int(ishand) == 1) {
    fw::Ref<::ItemUnlock>& current = isSkin ? currentSkinItem : iscycle ? currentCycleItem : currentHandItem;
    fw::Ref<::ItemUnlock>& previous = isSkin ? previoustSkinItem : iscycle ? previoustCycleItem : previoustHandItem;
    if (::ItemUnlock* prev = previous.Get())
      if (fw::ui::Text* label = prev->selectText.Get()) label->SetText("Select");
    if (::ItemUnlock* cur = current.Get()) {
      if (fw::ui::Text* label = cur->selectText.Get()) label->SetText("Selected");
      if (isSkin) SetSelectedSkin(cur->Index);
      else if (iscycle) SetSelectedCycle(cur->Index);
      else SetSelectedHand(cur->Index);
    }
  }
  // Loads from the preferences, so it has to follow the writes above. It also assigns the camera,
  // which the preview did not.
  LoadPlayer();
}

void SelectionManager::SetItemImages(bool isSkin, bool isCycle, bool isHand) {
  // Counting the flags refuses both "none" and "more than one" instead of quietly taking the
  // first.
  if (int(isSkin) + int(isCycle) + int(isHand) != 1) return;
  if (isSkin) SetImage(skinImage, EntryOr0(filledSkins, SelectedSkin() - 1, "skin"));
  else if (isCycle) SetImage(cycleImage, EntryOr0(filledCycles, SelectedCycle() - 1, "bicycle"));
  else SetImage(HandImage, EntryOr0(filledHands, SelectedHand() - 1, "hand"));
}

void SelectionManager::SetItemImages(bool isSkin, bool isCycle, bool isHand, int Index) {
  if (int(isSkin) + int(isCycle) + int(isHand) != 1) return;
  if (isSkin) {
    // Back() compares this number with the saved one to see whether a preview has to be undone.
    currentSkinIndex = Index;
    SetImage(skinImage, EntryOr0(filledSkins, Index - 1, "skin"));
    LoadPlayer(SelectedCycle(), Index, SelectedHand());
  } else if (isCycle) {
    currentCycleIndex = Index;
    // The other two parts come from the preferences, so previews do not add up: trying skin 3 and
    // then bicycle 2 shows bicycle 2 with the saved skin.
    LoadPlayer(Index, SelectedSkin(), SelectedHand());
    SetImage(cycleImage, EntryOr0(filledCycles, Index - 1, "bicycle"));
  } else {
    currentHandIndex = Index;
    LoadPlayer(SelectedCycle(), SelectedSkin(), Index);
    SetImage(HandImage, EntryOr0(filledHands, Index - 1, "hand"));
  }
}

void SelectionManager::WinItem() {
  // A reward still locked and not yet completed is kept over reloads, so the player's progress
  // stays with the same item.
  if (!WinItemComplete() && WinRewardItem()) return;
  // Cleared for the new reward; left set, it would make the next load draw again.
  SetWinItemComplete(false);
  GiveRandomSkinItemIndex();
}

void SelectionManager::GiveRandomSkinItemIndex() {
  const bool turn = WinSkin();
  // The kind whose turn it is goes first, and the other is tried when that one has nothing left to
  // draw.
  for (bool skin : {turn, !turn}) {
    const auto& list = skin ? skins : cycles;
    std::vector<int> candidates;  // list positions of the locked items
    for (size_t k = 0; k < list.size(); ++k)
      if (::ItemUnlock* item = list[k].Get(); item && !item->Unlocked()) candidates.push_back(static_cast<int>(k));
    // Skins are drawn from the second locked one on, bicycles from the first. With skins locked at
    // positions 2, 4 and 5 the draw is between 4 and 5, and a single locked skin counts as none
    // left.
    int start = skin ? 1 : 0;
    if (static_cast<int>(candidates.size()) <= start) {
      fw::Log::Debug("win reward: no locked {} left to draw", skin ? "skin" : "bicycle");
      continue;
    }
    // Saved before the draw: what is shown and granted reads the kind back from the store.
    if (skin != turn) (void)engine().prefs().SetInt(PrefKeys::WinSkin, skin ? 1 : 0);
    int drawn = engine().random().RangeInclusive(start, static_cast<int>(candidates.size()) - 1);
    // The draw picks a place among the candidates, and what is saved is the list position found
    // there: drawing 1 from 2, 4, 5 saves 4.
    SetWinItemIndex(candidates[drawn]);
    return;
  }
  fw::Log::Debug("win reward: nothing left to win");
  // This marker makes both sprite getters return an empty sprite; without it they would go on
  // showing the last reward.
  SetWinItemIndex(kNoWinItem);
}

fw::ui::Sprite SelectionManager::GiveItemSprite() const {
  fw::Log::Debug("Win Skin Index: {}", WinItemIndex());
  // Checked before the lookup, because EntryOr0() answers an index out of range with the first
  // sprite and would show an item that is not on offer.
  if (WinItemIndex() == kNoWinItem) return fw::ui::Sprite();
  // The index is already a list position, so nothing is taken off it, unlike the saved skin and
  // bicycle numbers.
  const fw::ui::Sprite* s = WinSkin() ? EntryOr0(filledSkins, WinItemIndex(), "win skin")
                                      : EntryOr0(filledCycles, WinItemIndex(), "win bicycle");
  return s ? *s : fw::ui::Sprite();
}

fw::ui::Sprite SelectionManager::GiveOutlinedItemSprite() const {
  if (WinItemIndex() == kNoWinItem) return fw::ui::Sprite();
  const fw::ui::Sprite* s = WinSkin() ? EntryOr0(outlinedSkins, WinItemIndex(), "win skin")
                                      : EntryOr0(outlinedCycles, WinItemIndex(), "win bicycle");
  return s ? *s : fw::ui::Sprite();
}

void SelectionManager::UnlockItem(int index) {
  bool skin = WinSkin();
  const auto& list = skin ? skins : cycles;
  // An index out of range is refused here and not replaced by the first entry: a fallback would
  // unlock an item the player did not win.
  if (index < 0 || index >= static_cast<int>(list.size()) || !list[index]) {
    fw::Log::Warning("win reward: item {} is not offered ({} in the scene); nothing unlocked", index, list.size());
    return;
  }
  ::ItemUnlock* item = list[index].Get();
  item->Unlock();
  // What is saved is the item's own Index, not the list position passed in, since the preferences
  // hold numbers of the first kind.
  if (skin) SetSelectedSkin(item->Index);
  else SetSelectedCycle(item->Index);
}

void SelectionManager::Back() {
  SetSelectedPlayer();
  // Another bicycle has to be loaded anew, and that load applies the saved skin and hand too, so
  // nothing more is needed after it.
  if (currentCycleIndex != SelectedCycle()) {
    LoadPlayer();
    return;
  }
  PlayerOtherData* bike = player.Get();
  if (!bike) return;
  // On the right bicycle the saved rider is switched back on in place, which spares a reload.
  if (currentSkinIndex != SelectedSkin()) bike->EnableBiker(Clamped(SelectedSkin() - 1, bike->bikers.size(), "skin"));
  else if (currentHandIndex != SelectedHand()) bike->EnableHand(Clamped(SelectedHand() - 1, bike->Hands.size(), "hand"));
  // Load() does this itself; the path without a reload has to ask for it, as switching riders can
  // bring the full body back into the first-person view.
  if (GameManager* gm = GameManager::instance.Get()) gm->KeepFirstPerson();
}
