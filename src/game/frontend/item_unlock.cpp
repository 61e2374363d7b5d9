/*
 * Runs one shop item that is unlocked by watching rewarded ads and can then be selected. The store
 * holds an ad count and an unlock flag per item, keyed by Prefskey and Index, and Unlocked judges
 * from both. AdWatched asks for an ad; its reward callback goes through GrantAd, which saves the
 * progress, and then OnReward, which announces the unlock and selects the item. LoadSelectionData
 * restores the look and the selection at start.
 */
#include "game/frontend/item_unlock.h"

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/audio/audio_manager.h"
#include "game/frontend/rewarded_ads.h"
#include "game/frontend/selection_manager.h"
#include "game/race/game_manager.h"
#include "game/race/pref_keys.h"
#include "game/telemetry/firebase_manager.h"

using Pemberlin::Essentials::Audio::AudioManager;

void ItemUnlock::Describe(fw::TypeBuilder<ItemUnlock>& t) {
  t.Field("Index", &ItemUnlock::Index)
      .Field("Prefskey", &ItemUnlock::Prefskey)
      .Field("TotalAds", &ItemUnlock::TotalAds)
      .Field("itemBtn", &ItemUnlock::itemBtn)
      .Field("itemImg", &ItemUnlock::itemImg)
      .Field("adsText", &ItemUnlock::adsText)
      .Field("selectText", &ItemUnlock::selectText)
      .Field("isSkin", &ItemUnlock::isSkin)
      .Field("isCycle", &ItemUnlock::isCycle)
      .Field("isHand", &ItemUnlock::isHand)
      .Field("onItemUnlocked", &ItemUnlock::onItemUnlocked)
      .Method("LoadSelectionData", &ItemUnlock::LoadSelectionData)
      .Method("AdWatched", &ItemUnlock::AdWatched)
      .Method("Select", &ItemUnlock::Select)
      .Method("Unlock", &ItemUnlock::Unlock)
      .Method("ApplyImage", &ItemUnlock::ApplyImage);
}
FW_REGISTER_COMPONENT(ItemUnlock)

namespace {
void LogEvent(const std::string& name, const fw::Object* sender) {
  if (FirebaseManager* fb = FirebaseManager::Main.Get()) fb->LogEvent(name, sender);
}
// GrantAd is static and may run after its button is gone, so the store is reached through the
// current engine, which can be null.
fw::PreferenceStore* Prefs() {
  fw::Engine* e = fw::Engine::Current();
  return e ? &e->prefs() : nullptr;
}
}  // namespace

void ItemUnlock::Start() { LoadSelectionData(); }

bool ItemUnlock::Unlocked() const {
  // A TotalAds of -1 marks an item that needs no unlocking. With 0, the saved flag alone decides,
  // because the count test asks for a total above zero.
  if (TotalAds == -1 || engine().prefs().GetInt(PrefKeys::ItemKey(Prefskey, Index), 0) == 1) return true;
  // A count at or past the total (an older build, a lost unlock write) is an unlocked item.
  return TotalAds > 0 && AdCount() >= TotalAds;
}

int ItemUnlock::AdCount() const { return engine().prefs().GetInt(PrefKeys::ItemAdsKey(Prefskey, Index), 0); }

// A negative stored count is shown as 0, matching how GrantAd counts from it.
void ItemUnlock::ShowCount(int count) {
  if (fw::ui::Text* text = adsText.Get()) text->SetText(fmt::format("{}/{}", std::max(count, 0), TotalAds));
}

void ItemUnlock::LoadSelectionData() {
  if (Unlocked()) {
    fw::Log::Debug("Item Unlocked");
    // Raised on every call for an unlocked item, not just at the moment of unlocking, so listeners
    // must cope with repeats.
    onItemUnlocked.Invoke();
  } else {
    ShowCount(AdCount());
  }
  SelectionManager* sm = SelectionManager::instance.Get();
  if (!sm) return;
  int saved = 0;
  // The first flag set wins, in the order skin, cycle, hand. An item with none of them is never
  // selected from here.
  if (isSkin) saved = sm->SelectedSkin();
  else if (isCycle) saved = sm->SelectedCycle();
  else if (isHand) saved = sm->SelectedHand();
  else return;
  if (saved == Index) Select();
}

// Takes plain values instead of reading the item, so a reward can be booked without one. Returns
// the new count, or 0 when there is no store.
int ItemUnlock::GrantAd(const std::string& prefix, int index, int totalAds) {
  fw::PreferenceStore* prefs = Prefs();
  if (!prefs) return 0;
  std::string key = PrefKeys::ItemAdsKey(prefix, index);
  // With a total of 3 and 2 stored, this gives 3 and the unlock flag is written as well. A stored
  // -4 is treated as 0 and gives 1.
  int count = std::max(prefs->GetInt(key, 0), 0) + 1;
  (void)prefs->SetInt(key, count);
  if (count >= totalAds) (void)prefs->SetInt(PrefKeys::ItemKey(prefix, index), 1);
  return count;
}

void ItemUnlock::AdWatched() {
  std::string tag = fmt::format("{}{}", Prefskey, Index);
  LogEvent(tag + "_rvd_click", this);
  // The callbacks hold a reference that can be tested rather than the bare pointer, since they may
  // run after this component is destroyed.
  fw::Ref<ItemUnlock> self(this);
  RewardedAdCallbacks cb;
  cb.onViewSuccess = [self, tag] { LogEvent(tag + "_rvd_showed", self.Get()); };
  cb.onViewFail = [self, tag] { LogEvent(tag + "_rvd_failed", self.Get()); };
  // The button may be gone when the reward arrives (the scene was reloaded): the count and the
  // unlock are kept in the store all the same, from what the button was when it asked.
  cb.onRewardGranted = [self, tag, prefix = Prefskey, index = Index, total = TotalAds] {
    LogEvent(tag + "_rvd_received", self.Get());
    // Set for every granted ad, including one that does not yet complete the unlock.
    GameManager::rewardedWatched = true;
    // Must come before OnReward: Select asks Unlocked, which reads what GrantAd has just stored.
    int count = GrantAd(prefix, index, total);
    if (ItemUnlock* item = self.Get()) {
      item->ShowCount(count);
      if (count >= total) item->OnReward();
    } else if (count >= total) {
      // Without the button there is no panel to open and nothing to select; only the flag that
      // OnReward would also set is raised.
      GameManager::SetShowunlockdata(true);
    }
  };
  RewardedAds::Show(-1, true, std::move(cb));
}

// Expects the unlock to be in the store already. Each manager, panel and image is optional, and a
// missing one skips just its own step.
void ItemUnlock::OnReward() {
  GameManager::SetShowunlockdata(true);
  onItemUnlocked.Invoke();
  Select();
  if (GameManager* gm = GameManager::instance.Get()) {
    if (fw::GameObject* panel = gm->rewardPanel.Get()) panel->SetActive(true);
    if (fw::ui::Image* shown = gm->unlockedPlayerImage.Get())
      if (fw::ui::Image* img = itemImg.Get()) shown->sprite = img->sprite;
  }
  if (AudioManager* am = AudioManager::Manager.Get()) am->UnlockSFX();
}

void ItemUnlock::Select() {
  SelectionManager* sm = SelectionManager::instance.Get();
  if (!sm) return;
  if (Unlocked()) {
    // SaveSelectedItem is told the kind but not the index, so the item is handed to SelectItem
    // first.
    sm->SelectItem(this);
    sm->SaveSelectedItem(isSkin, isCycle, isHand);
  } else {
    // A locked item is passed on for its images alone; the saved selection is not touched from
    // here.
    sm->SetItemImages(isSkin, isCycle, isHand, Index);
  }
}

// Writes the flag and nothing else: no event is raised and the ad count stays. LoadSelectionData
// has to run for listeners to hear of it.
void ItemUnlock::Unlock() { (void)engine().prefs().SetInt(PrefKeys::ItemKey(Prefskey, Index), 1); }

void ItemUnlock::ApplyImage(const fw::ui::Sprite& sprite) {
  if (fw::ui::Image* img = itemBtn.Get()) img->sprite = sprite;
}
