/*
 * Plays a fixed number of races against the ad managers in one coroutine, then logs the rewards
 * granted and quits the engine. Each manager is looked up again at each use and skipped when
 * absent.
 */
#include "game/ads/ad_session_script.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "game/ads/ads_manager.h"
#include "game/ads/generic_interstitial.h"
#include "game/ads/primary/ad_manager.h"

void AdSessionScript::Describe(fw::TypeBuilder<AdSessionScript>& t) {
  t.Field("races", &AdSessionScript::races).Field("raceSeconds", &AdSessionScript::raceSeconds).Field("bootSeconds", &AdSessionScript::bootSeconds);
}
FW_REGISTER_COMPONENT(AdSessionScript)

void AdSessionScript::Start() {
  gameObject()->dontDestroyOnLoad = true;
  StartRoutine(Session());
}

fw::Routine AdSessionScript::Session() {
  // The boot splash takes its time before the first race.
  co_await fw::WaitForSecondsRealtime(bootSeconds);
  fw::Ref<AdSessionScript> self(this);
  for (int race = 1; race <= races; ++race) {
    fw::Log::Debug("ad session: race {} starts on level {}", race, engine().prefs().GetInt("Level", 1));
    // Takes down the native ad that the previous race's win screen turned on.
    if (AdManager* admob = AdManager::Main.Get()) admob->ToggleNativeAd(-1, false);
    // Race time is game time, so an ad that stops the clock uses up none of it: with 30 s the
    // request comes at 15. The boot and win-screen waits run on real time.
    co_await fw::WaitForSeconds(raceSeconds * 0.5f);
    if (AdsManager* ads = AdsManager::Instance.Get())
      ads->ShowRewarded(-1, true, {}, {}, {}, [self] {
        // The reward may arrive after this component is gone.
        if (!self.IsValid()) return;
        ++self->m_rewards;
      });
    co_await fw::WaitForSeconds(raceSeconds * 0.5f);
    (void)engine().prefs().SetInt("Level", engine().prefs().GetInt("Level", 1) + 1);
    // Runs after "Level" has been raised, so the stored level is already the next one.
    if (GenericInterstitial* gates = GenericInterstitial::instance.Get()) gates->LevelWin_Interstitial();
    // The win screen carries a native ad while the player looks at the result.
    if (AdManager* admob = AdManager::Main.Get()) {
      admob->ShowNativeAd(-1, 0);
      admob->ToggleNativeAd(-1, true);
    }
    co_await fw::WaitForSecondsRealtime(12.0f);
  }
  fw::Log::Warning("ad session: {} races, {} rewards granted", races, m_rewards);
  engine().Quit();
}
