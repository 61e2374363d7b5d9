/*
 * Keeps one process-wide record of the race being ridden and turns the run's options into riders
 * and cameras in the scenes. Install comes first, since its listener fills only scenes loaded
 * after it. For a race, Begin clears the record, MarkStart sets the time origin, and ReportFinish
 * works out the time, updates the saved best and passes the record to the listener. AfterWin
 * counts the win and decides between riding on and quitting.
 */
#include "game/race/race_session.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/scene/scene_manager.h"
#include "game/bike_rig/bicycle_controller.h"
#include "game/bike_rig/free_ride_bot.h"
#include "game/race/chase_camera.h"
#include "game/race/game_manager.h"
#include "game/race/pref_keys.h"
#include "game/race/race_session_next.h"
#include "game/riding/autoplay_rider.h"
#include "game/riding/human_like_rider.h"

namespace {

struct SessionState {
  RaceOptions options;
  RaceResult current;
  double startTime = -1;
  int racesWon = 0;
  std::function<void(const RaceResult&)> listener;
};

// Built on first use and kept until the process ends, so the options, listener and win count
// outlast scene reloads.
SessionState& State() {
  static SessionState s;
  return s;
}

}  // namespace

std::string RaceResult::ToLine() const {
  return fmt::format("race result: level {} | finish {:.2f} s | rank {} | hits {}", level, finishTime, rank, hits);
}

RaceOptions& RaceSession::Options() { return State().options; }
RaceResult& RaceSession::Current() { return State().current; }
double RaceSession::startTime() { return State().startTime; }
int RaceSession::racesWon() { return State().racesWon; }

void RaceSession::AfterWin(fw::Engine& engine) {
  SessionState& s = State();
  ++s.racesWon;
  const RaceOptions& o = s.options;
  if (o.races > 0 && o.autoplay) {
    // With races = 3, wins 1 and 2 ride on and win 3 makes this true.
    bool last = s.racesWon >= o.races;
    if (last) fw::Log::Debug("race session: {} races ridden", s.racesWon);
    if (auto* next = engine.world().FindObjectOfType<RaceSessionNext>()) {
      next->Continue(last);
      // Returns on the last race too: RaceSessionNext quits by itself after waiting for the ad,
      // and a quit here would cut that wait short.
      return;
    }
    if (last) {
      engine.Quit();
      return;
    }
    fw::Log::Warning("race session: no way on to the next race from this scene; stopping after {} races", s.racesWon);
    engine.Quit();
    return;
  }
  if (o.exitAfterRace) engine.Quit();
}

void RaceSession::SetFinishListener(std::function<void(const RaceResult&)> listener) {
  State().listener = std::move(listener);
}

void RaceSession::Begin(int level) {
  State().current = RaceResult{};
  State().current.level = level;
  // -1 means not started: a finish without MarkStart then gets time 0, which RecordBestTime
  // refuses to save.
  State().startTime = -1;
}

void RaceSession::MarkStart(double gameTime) { State().startTime = gameTime; }

double RaceSession::BestTime(const fw::PreferenceStore& prefs, int level) {
  int ms = prefs.GetInt(PrefKeys::BestTimeKey(level), 0);
  return ms > 0 ? ms / 1000.0 : -1.0;
}

double RaceSession::RecordBestTime(fw::PreferenceStore& prefs, int level, double seconds, bool& newBest) {
  double before = BestTime(prefs, level);
  newBest = false;
  // Written as a negation so that NaN is refused too.
  if (!(seconds > 0) || level <= 0) return before;
  // Whole milliseconds, so that what is shown and what is compared are the same number.
  double ms = std::round(seconds * 1000.0);
  // Keeps the cast to int below within INT_MAX, 2147483647.
  if (ms > 2e9) return before;
  // The half millisecond absorbs the rounding of seconds turned back into milliseconds: against a
  // best of 63480 the limit is 63479.5, so 63480 is no improvement and 63479 is.
  if (before < 0 || ms < before * 1000.0 - 0.5) {
    (void)prefs.SetInt(PrefKeys::BestTimeKey(level), static_cast<int>(ms));
    // A first time is saved but is no new best, as there was nothing to beat.
    newBest = before >= 0;
  }
  return before;
}

void RaceSession::ReportFinish(double gameTime, int rank) {
  SessionState& s = State();
  s.current.finishTime = s.startTime >= 0 ? gameTime - s.startTime : 0;
  s.current.rank = rank;
  if (fw::Engine* e = fw::Engine::Current())
    s.current.previousBest = RecordBestTime(e->prefs(), s.current.level, s.current.finishTime, s.current.newBest);
  if (s.listener) s.listener(s.current);
}

void RaceSession::Install(fw::Engine& engine, const RaceOptions& options) {
  State().options = options;
  if (options.startLevel > 0) (void)engine.prefs().SetInt(PrefKeys::Level, options.startLevel);
  if (!options.autoplay && !options.chaseCamera) return;
  fw::Engine* e = &engine;
  engine.scenes().AddLoadedListener([e](int) {
    // In the free-ride park the bot rides the physical bicycle instead.
    if (RaceSession::Options().autoplay && e->world().FindObjectOfType<BicycleController>(true)) {
      e->world().CreateObject("Free Ride Bot")->AddComponent<FreeRideBot>();
      fw::Log::Debug("free ride bot joined the park");
      return;
    }
    // The bot rides wherever a race controller is; other scenes (boot, demo) are left alone.
    if (!e->world().FindObjectOfType<GameManager>(true)) return;
    // Added ahead of the autoplay check, so a person riding gets this view as well.
    if (RaceSession::Options().chaseCamera) e->world().CreateObject("Chase Camera")->AddComponent<ChaseCamera>();
    const RaceOptions& o = RaceSession::Options();
    if (!o.autoplay) return;
    // AfterWin looks for this component to ride on. Each loaded race scene gets a fresh one,
    // because Continue acts only once per instance.
    if (o.races > 0) e->world().CreateObject("Race Session Next")->AddComponent<RaceSessionNext>();
    if (o.style != AutoplayStyle::Bot) {
      auto* finger = e->world().CreateObject("Autoplay")->AddComponent<HumanLikeRider>();
      finger->swerveAfterLine = o.style != AutoplayStyle::Human;
      if (o.style == AutoplayStyle::HumanWander) finger->leaveRoadAfter = 12.0f;
      fw::Log::Debug("human-like finger joined the race{}{}", finger->leaveRoadAfter >= 0 ? " (leaves the road once)" : "",
                     finger->swerveAfterLine ? " (swerves after the line)" : "");
      return;
    }
    auto* bot = e->world().CreateObject("Autoplay")->AddComponent<AutoplayRider>();
    bot->skill = o.skill;
    fw::Log::Debug("autoplay rider joined the race (skill {:.2f})", bot->skill);
  });
}
