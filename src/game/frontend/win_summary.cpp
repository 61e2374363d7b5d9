/*
 * Fills the win panel from the current race result each time it is enabled, then polls the shop
 * every frame so that coins paid while it is open show up. OnEnable and Update both hand the
 * shop's total to ShowReward, which compares it with the last figure shown. The opening coin sound
 * runs apart from this: OnEnable sets its time and Update plays it once.
 */
#include "game/frontend/win_summary.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/text.h"
#include "game/audio/audio.h"
#include "game/audio/audio_manager.h"
#include "game/frontend/shop_manager.h"
#include "game/race/race_session.h"

using Pemberlin::Essentials::Audio::AUDIO;
using Pemberlin::Essentials::Audio::AudioManager;

void WinSummary::Describe(fw::TypeBuilder<WinSummary>& t) {
  t.Field("rewardText", &WinSummary::rewardText)
      .Field("placeText", &WinSummary::placeText)
      .Field("timeText", &WinSummary::timeText)
      .Field("bestText", &WinSummary::bestText)
      .Field("newBestBadge", &WinSummary::newBestBadge)
      .Field("coinSoundDelay", &WinSummary::coinSoundDelay, fw::AtLeast(0.0));
}
FW_REGISTER_COMPONENT(WinSummary)

std::string WinSummary::RewardLabel(int coins) { return fmt::format("+{}", coins); }

// The last two digits go first: 112 gives 12 and so "th", while 22 falls through to "nd".
std::string WinSummary::PlaceLabel(int rank) {
  int r100 = rank % 100, r10 = rank % 10;
  const char* suffix = (r100 >= 11 && r100 <= 13) ? "th" : r10 == 1 ? "st" : r10 == 2 ? "nd" : r10 == 3 ? "rd" : "th";
  return fmt::format("{}{} place", rank, suffix);
}

// Rounding to whole hundredths before splitting lets the carry reach the minutes: 59.996 becomes
// 6000 and reads "1:00.00". Negative times read as zero.
std::string WinSummary::TimeLabel(double seconds) {
  long long cs = std::llround(std::max(seconds, 0.0) * 100.0);
  return fmt::format("{}:{:02d}.{:02d}", cs / 6000, static_cast<int>(cs / 100 % 60), static_cast<int>(cs % 100));
}

namespace {
void SetText(const fw::Ref<fw::ui::Text>& ref, const std::string& s) {
  if (fw::ui::Text* t = ref.Get()) t->SetText(s);
}
void PlayCoin() {
  if (AudioManager* am = AudioManager::Manager.Get()) am->PlayOneShot(std::string(AUDIO::Coin));
}
}  // namespace

void WinSummary::OnEnable() {
  const RaceResult& race = RaceSession::Current();
  SetText(placeText, PlaceLabel(std::max(race.rank, 1)));
  SetText(timeText, TimeLabel(race.finishTime));
  // A negative previousBest means no earlier time, so this race's own time stands as the best.
  double best = race.previousBest >= 0 && !race.newBest ? race.previousBest : race.finishTime;
  SetText(bestText, race.finishTime > 0 || race.previousBest >= 0 ? "Best " + TimeLabel(best) : std::string());
  if (fw::GameObject* badge = newBestBadge.Get()) badge->SetActive(race.newBest);
  // Must precede ShowReward: -1 makes the first figure appear without a coin sound, even on
  // reopening.
  m_shownCoins = -1;
  if (ShopManager* shop = ShopManager::instance.Get()) ShowReward(shop->WinEarned());
  if (AudioManager* am = AudioManager::Manager.Get()) am->FinishSound();
  // Real time: the panel's tweens run on it too.
  m_coinSoundAt = engine().time().unscaledTime + coinSoundDelay;
}

void WinSummary::ShowReward(int coins) {
  if (coins == m_shownCoins) return;
  bool more = m_shownCoins >= 0;
  m_shownCoins = coins;
  SetText(rewardText, RewardLabel(coins));
  if (more) PlayCoin();
}

void WinSummary::Update() {
  // A negative time means no sound is pending.
  if (m_coinSoundAt >= 0 && engine().time().unscaledTime >= m_coinSoundAt) {
    m_coinSoundAt = -1;
    PlayCoin();
  }
  if (ShopManager* shop = ShopManager::instance.Get()) ShowReward(shop->WinEarned());
}
