/*
 * Keeps the saved coin balance and the labels that show it in step, and pays for wins and for a
 * watched double-coins ad. Start settles any unpaid win and then draws the balance; later payments
 * go through AddCash, which writes the store, followed by UpdateCoins, which reads it back. The
 * ad's callbacks may outlive the component, so the reward is split between a path that finds the
 * shop still there and one that pays through the static AddCash alone.
 */
#include "game/frontend/shop_manager.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/text.h"
#include "game/frontend/rewarded_ads.h"
#include "game/race/game_manager.h"
#include "game/race/pref_keys.h"
#include "game/race/win_ledger.h"
#include "game/telemetry/firebase_manager.h"

void ShopManager::Describe(fw::TypeBuilder<ShopManager>& t) {
  t.Field("coinsText", &ShopManager::coinsText)
      .Field("wincCoins", &ShopManager::wincCoins, fw::AtLeast(0))
      .Method("UpdateCoins", &ShopManager::UpdateCoins)
      .Method("WinCoins", &ShopManager::WinCoins)
      .Method("DoubleCoins", &ShopManager::DoubleCoins);
}
FW_REGISTER_COMPONENT(ShopManager)

namespace {
void LogEvent(const std::string& name, const fw::Object* sender) {
  if (FirebaseManager* fb = FirebaseManager::Main.Get()) fb->LogEvent(name, sender);
}
// Counts back one from the stored level, so a stored 5 is logged as level_4. Without an engine the
// default level stands in.
int WonLevel() {
  fw::Engine* e = fw::Engine::Current();
  return (e ? e->prefs().GetInt(PrefKeys::Level, PrefKeys::LevelDefault) : PrefKeys::LevelDefault) - 1;
}
}  // namespace

void ShopManager::Awake() {
  if (!instance) instance = this;
}
void ShopManager::OnDestroy() {
  if (instance.Get() == this) instance = nullptr;
}
void ShopManager::Start() {
  // A win of an earlier run that died between its finish line and its payment is paid before
  // the balance is first shown.
  WinLedger::Settle(engine().prefs());
  UpdateCoins();
}

// Clamps only what is returned: a negative balance stays in the store until the next AddCash.
int ShopManager::Cash() const { return std::max(engine().prefs().GetInt(PrefKeys::Cash, PrefKeys::CashDefault), 0); }

void ShopManager::UpdateCoins() {
  std::string shown = std::to_string(Cash());
  for (auto& ref : coinsText)
    if (fw::ui::Text* text = ref.Get()) text->SetText(shown);
}

int ShopManager::AddCash(int amount) {
  fw::Engine* e = fw::Engine::Current();
  if (!e) return 0;
  int stored = e->prefs().GetInt(PrefKeys::Cash, PrefKeys::CashDefault);
  if (stored < 0) fw::Log::Warning("coins: the saved balance \"{}\" was {}; counting from 0", PrefKeys::Cash, stored);
  int balance = WinLedger::CashAfter(stored, amount);
  (void)e->prefs().SetInt(PrefKeys::Cash, balance);
  return balance;
}

void ShopManager::WinCoins() {
  AddCash(wincCoins);
  UpdateCoins();
}

// Only logs the click and asks for the ad; no coins move until onRewardGranted runs.
void ShopManager::DoubleCoins() {
  LogEvent(fmt::format("level_{}_2x_rvd_click", WonLevel()), this);
  fw::Ref<ShopManager> self(this);
  RewardedAdCallbacks cb;
  cb.onViewSuccess = [self] { LogEvent(fmt::format("level_{}_2x_rvd_showed", WonLevel()), self.Get()); };
  cb.onViewFail = [self] { LogEvent(fmt::format("level_{}_2x_rvd_failed", WonLevel()), self.Get()); };
  // The amount is taken when the player asks: a reward that comes after a reload still pays it.
  cb.onRewardGranted = [self, amount = wincCoins] {
    LogEvent(fmt::format("level_{}_2x_rvd_received", WonLevel()), self.Get());
    GameManager::rewardedWatched = true;
    if (ShopManager* shop = self.Get()) {
      // Counted before the payment so that WinEarned covers it: with wincCoins at 50, one granted
      // reward makes it 50 * (1 + 1) = 100.
      ++shop->m_doublesGranted;
      shop->WinCoins();
    } else {
      AddCash(amount);
    }
  };
  RewardedAds::Show(-1, true, std::move(cb));
}
