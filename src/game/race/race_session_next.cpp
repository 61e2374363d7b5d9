#include "game/race/race_session_next.h"

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"
#include "game/ads/full_screen_watch.h"
#include "game/ads/generic_interstitial.h"
#include "game/race/game_manager.h"
#include "game/race/scene_calls.h"
#include "game/telemetry/firebase_manager.h"

void RaceSessionNext::Describe(fw::TypeBuilder<RaceSessionNext>& t) {
  t.Field("winScreenSeconds", &RaceSessionNext::winScreenSeconds).Field("lastAdSeconds", &RaceSessionNext::lastAdSeconds);
}
FW_REGISTER_COMPONENT(RaceSessionNext)

namespace {
// Methods of other managers this file calls by name.
namespace Calls {
const SceneCalls::Method WinNoThanks{"UIManager", "WinNoThanks"};
}  // namespace Calls
}  // namespace

void RaceSessionNext::Continue(bool last) {
  if (m_leaving) return;
  m_leaving = true;
  // The screen flow's decline reloads the game scene; the last race's wait for its interstitial
  // and the quit after it must outlive that reload.
  if (last) gameObject()->dontDestroyOnLoad = true;
  StartRoutine(LeaveWinScreen(last));
}

fw::Routine RaceSessionNext::LeaveWinScreen(bool last) {
  co_await fw::WaitForSecondsRealtime(winScreenSeconds);
  bool byScreenFlow = SceneCalls::Call(Calls::WinNoThanks);
  GameManager* gm = GameManager::instance.Get();
  int won = gm ? gm->Level() - 1 : 0;
  if (!byScreenFlow) {
    // No screen flow in the scene: its decline-button steps, taken here.
    if (FirebaseManager* fb = FirebaseManager::Main.Get()) fb->LogEvent(fmt::format("level_{}_win_nothanks", won), this);
    if (GenericInterstitial* gates = GenericInterstitial::instance.Get()) gates->LevelWin_Interstitial();
  }
  if (!last) {
    fw::Log::Debug("race session: on to the next race (level {})", won + 1);
    if (!byScreenFlow) engine().scenes().LoadScene(1);
    co_return;
  }
  // The placement's ad is asked for now and comes up a moment later: let it run its course.
  co_await fw::WaitForSecondsRealtime(1.0f);
  double until = engine().time().unscaledTime + lastAdSeconds;
  co_await fw::WaitUntil([this, until] {
    bool adUp = FullScreenWatch::onScreenProbe && FullScreenWatch::onScreenProbe();
    return !adUp || engine().time().unscaledTime >= until;
  });
  co_await fw::WaitForSecondsRealtime(1.0f);
  fw::Log::Debug("race session: the last race is over");
  engine().Quit();
}
