#include "game/frontend/win_item_reward.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/audio/audio_manager.h"
#include "game/frontend/item_unlock.h"
#include "game/frontend/rewarded_ads.h"
#include "game/frontend/selection_manager.h"
#include "game/frontend/ui_manager.h"
#include "game/race/game_manager.h"
#include "game/race/pref_keys.h"

using Pemberlin::Essentials::Audio::AudioManager;

void WinItemReward::Describe(fw::TypeBuilder<WinItemReward>& t) {
  t.Field("itemProgressFill", &WinItemReward::itemProgressFill)
      .Field("itemFill", &WinItemReward::itemFill)
      .Field("progressText", &WinItemReward::progressText)
      .Field("itemOutlinedImage", &WinItemReward::itemOutlinedImage)
      .Field("lockedObjects", &WinItemReward::lockedObjects)
      .Field("unLockedObjects", &WinItemReward::unLockedObjects)
      .Method("GetReward", &WinItemReward::GetReward)
      .Method("NewReward", &WinItemReward::NewReward);
}
FW_REGISTER_COMPONENT(WinItemReward)

float WinItemReward::ProgressFor(int level) {
  // Level 2 gives 1/3, level 3 gives 2/3 and level 4 wraps to 0, which OnEnable turns into a full
  // bar. Level 0 leaves remainder -1, corrected below to 2.
  int r = (level - 1) % 3;
  if (r < 0) r += 3;  // a stored level below 1 still lands in a third
  return static_cast<float>(r) / 3.0f;
}

std::string WinItemReward::ProgressLabel(float progress) {
  // Rounds to the nearest percent instead of truncating, so 2/3 reads "67%"; zero would be padded
  // to "00%".
  return fmt::format("{:02d}%", static_cast<int>(std::lround(progress * 100.0f)));
}

void WinItemReward::OnEnable() {
  SelectionManager* sm = SelectionManager::instance.Get();
  // An item bought with ads since it was drawn is no reward any more: draw again first.
  if (sm) sm->WinItem();
  const bool somethingToWin = sm && sm->WinRewardItem();
  if (fw::ui::Image* img = itemFill.Get()) {
    img->SetEnabled(somethingToWin);
    if (somethingToWin) {
      img->sprite = sm->GiveItemSprite();
      img->SetNativeSize();
    }
  }
  if (fw::ui::Image* img = itemOutlinedImage.Get()) {
    img->SetEnabled(somethingToWin);
    if (somethingToWin) {
      img->sprite = sm->GiveOutlinedItemSprite();
      img->SetNativeSize();
    }
  }
  itemProgress = ProgressFor(engine().prefs().GetInt(PrefKeys::Level, PrefKeys::LevelDefault));
  bool complete = itemProgress == 0.0f;
  if (complete) {
    itemProgress = 1;
    fw::Log::Debug("Item is in Progess {}", 1);
    if (somethingToWin)
      if (AudioManager* am = AudioManager::Manager.Get()) am->UnlockSFX();
  }
  // With nothing to win the take-it control stays away: it would sell an ad for nothing.
  const bool offer = complete && somethingToWin;
  if (fw::GameObject* go = lockedObjects.Get()) go->SetActive(!offer);
  if (fw::GameObject* go = unLockedObjects.Get()) go->SetActive(offer);
  fw::ui::Image* bar = itemProgressFill.Get();
  fw::Ref<fw::ui::Text> label = progressText;
  // The percent reads what the bar shows, from its first frame to its last: a label that
  // jumped to the end while the bar still fills would tell the player two things at once.
  if (fw::ui::Text* text = label.Get()) text->SetText(ProgressLabel(bar ? bar->fillAmount : itemProgress));
  for (fw::ui::Image* img : {bar, itemFill.Get()}) {
    if (!img) continue;
    fw::Ref<fw::ui::Image> ref(img);
    const bool isBar = img == bar;
    fw::Tweens::To<float>(
        fw::Ref<fw::Object>(img), [ref] { return ref.Get() ? ref.Get()->fillAmount : 0.0f; },
        [ref, label, isBar](float v) {
          if (fw::ui::Image* i = ref.Get()) i->SetFillAmount(v);
          if (fw::ui::Text* text = label.Get(); text && isBar) text->SetText(ProgressLabel(v));
        },
        itemProgress, 2.0f)
        .SetDelay(1.0f);
  }
}

void WinItemReward::GetReward() {
  SelectionManager* sm = SelectionManager::instance.Get();
  ItemUnlock* item = sm ? sm->WinRewardItem() : nullptr;
  if (!item) {
    fw::Log::Warning("win reward: nothing to win; no ad asked");
    return;
  }
  // The kind, the place and the item as the draw left them: the grant checks all three again.
  int index = sm->WinItemIndex();
  bool skin = sm->WinSkin();
  RewardedAdCallbacks cb;
  cb.onRewardGranted = [index, skin, prefix = item->Prefskey, itemIndex = item->Index] {
    GrantReward(index, skin, prefix, itemIndex);
  };
  RewardedAds::Show(-1, true, std::move(cb));
}

void WinItemReward::GrantReward(int winItemIndex, bool winSkin, const std::string& prefix, int itemIndex) {
  fw::Engine* e = fw::Engine::Current();
  if (!e) return;
  fw::PreferenceStore& prefs = e->prefs();
  // Two ads asked for the same item must not grant two items: the second finds the reward
  // already moved on.
  bool stillDue = SelectionManager::WinSkinIn(prefs) == winSkin &&
                  prefs.GetInt(PrefKeys::WinItemIndex, PrefKeys::WinItemIndexDefault) == winItemIndex &&
                  prefs.GetInt(PrefKeys::ItemKey(prefix, itemIndex), 0) != 1;
  if (!stillDue) {
    fw::Log::Warning("win reward: item {} was already granted; not granted again", winItemIndex);
    return;
  }
  GameManager::rewardedWatched = true;
  if (SelectionManager* sm = SelectionManager::instance.Get()) {
    sm->UnlockItem(winItemIndex);
  } else {
    (void)prefs.SetInt(PrefKeys::ItemKey(prefix, itemIndex), 1);
    (void)prefs.SetInt(winSkin ? PrefKeys::SelectedSkin : PrefKeys::SelectedCycle, itemIndex);
  }
  if (UIManager* ui = UIManager::instance.Get()) ui->WinScreen();
  NextKind(prefs);
  if (SelectionManager* sm = SelectionManager::instance.Get()) sm->WinItem();
  GameManager::SetShowunlockdata(true);
}

void WinItemReward::NextKind(fw::PreferenceStore& prefs) {
  // Read with its own default: a fresh install, whose first reward was drawn as a bicycle,
  // draws a bicycle again; from then on the key is stored and the kinds alternate.
  bool skin = prefs.GetInt(PrefKeys::WinSkin, PrefKeys::WinSkinDefaultInReward) == 1;
  (void)prefs.SetInt(PrefKeys::WinSkin, skin ? 0 : 1);
  (void)prefs.SetInt(PrefKeys::WinItemComplete, 1);
}

void WinItemReward::NewReward() {
  NextKind(engine().prefs());
  if (SelectionManager* sm = SelectionManager::instance.Get()) sm->WinItem();
}
