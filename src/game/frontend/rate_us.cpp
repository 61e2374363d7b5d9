/*
 * Asks for a star rating at one point in the game and leads high ratings to the store page. The
 * rating passes through the preference store: stars writes it, and ThanksRoutine reads it back
 * after the thank-you text to decide whether to open the store.
 */
#include "game/frontend/rate_us.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/device/system_info.h"
#include "engine/net/url_opener.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/frontend/ui_manager.h"
#include "game/race/pref_keys.h"

void RateUs::Describe(fw::TypeBuilder<RateUs>& t) {
  t.Field("starsBtn", &RateUs::starsBtn)
      .Field("Thanks", &RateUs::Thanks)
      .Field("FeedbackImg", &RateUs::FeedbackImg)
      .Field("storeUrl", &RateUs::storeUrl)
      .Method("stars", &RateUs::stars)
      .Method("submit", &RateUs::submit)
      .Method("CloseRateUs", &RateUs::CloseRateUs);
}
FW_REGISTER_COMPONENT(RateUs)

void RateUs::Start() {
  // The match is exact, so the panel opens by itself only while the stored level is 6.
  if (engine().prefs().GetInt(PrefKeys::Level, PrefKeys::LevelDefault) != 6) return;
  if (UIManager* ui = UIManager::instance.Get()) ui->RateUsPanel(true);
}

void RateUs::stars(int starscount) {
  (void)engine().prefs().SetInt(PrefKeys::Stars, starscount);
  // Hides the whole row first, then shows as many as were chosen: with five buttons and a rating
  // of 3, indices 0 to 2 return. The size check covers a rating above the number of buttons.
  for (auto& b : starsBtn)
    if (fw::ui::Button* btn = b.Get()) btn->gameObject()->SetActive(false);
  int shown = engine().prefs().GetInt(PrefKeys::Stars, PrefKeys::StarsDefault);
  for (int i = 0; i < shown && i < static_cast<int>(starsBtn.size()); ++i)
    if (fw::ui::Button* btn = starsBtn[i].Get()) btn->gameObject()->SetActive(true);
  StartRoutine(ThanksRoutine());
}

// Plays the same ending without storing a rating, so the one already stored decides about the
// store page.
void RateUs::submit() { StartRoutine(ThanksRoutine()); }

void RateUs::CloseRateUs() {
  if (UIManager* ui = UIManager::instance.Get()) ui->RateUsPanel(false);
}

std::string RateUs::StorePage() const {
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  if (storeUrl.rfind("https://", 0) != 0 && storeUrl.rfind("http://", 0) != 0) {
    fw::Log::Warning("rate us: store address \"{}\" is not http(s); not opened", storeUrl);
    return {};
  }
  const fw::SystemInfo* info = fw::SystemInfo::Current();
  std::string id = info ? info->packageId() : std::string();
  if (id.empty()) {
    fw::Log::Warning("rate us: no package identifier; the store page is not opened");
    return {};
  }
  // The query is appended as it is, so storeUrl has to come without one of its own.
  return storeUrl + "?id=" + id;
}

// The panel closes after 1.3 s of game time and the store may open 0.25 s later; a stopped time
// scale would hold these waits.
fw::Routine RateUs::ThanksRoutine() {
  if (fw::GameObject* img = FeedbackImg.Get()) img->SetActive(false);
  co_await fw::WaitForSeconds(0.1f);
  if (fw::ui::Text* t = Thanks.Get()) t->gameObject()->SetActive(true);
  co_await fw::WaitForSeconds(0.7f);
  if (fw::ui::Text* t = Thanks.Get()) t->gameObject()->SetActive(false);
  co_await fw::WaitForSeconds(0.5f);
  // The panel closing deactivates this object's routines if RateUs sits on the panel, so the
  // component lives beside the panel, not on it.
  if (UIManager* ui = UIManager::instance.Get()) ui->RateUsPanel(false);
  co_await fw::WaitForSeconds(0.25f);
  // Only ratings of 4 and up go on to the store; an empty page means StorePage has already logged
  // why.
  if (engine().prefs().GetInt(PrefKeys::Stars, PrefKeys::StarsDefault) > 3) {
    std::string page = StorePage();
    if (!page.empty()) fw::OpenUrl(page);
  }
}
