#pragma once
#include <functional>
#include <string>

namespace fw {
class Engine;
class PreferenceStore;
}  // namespace fw

/// Who rides an autoplay race: the bot, or a finger that rides as a person does
/// (HumanLikeRider); that finger may swerve away from the finish object after the line, and
/// wander off the road once on the way as well.
enum class AutoplayStyle { Bot, Human, HumanSwerve, HumanWander };

/// How this process runs races: set from the command line before the first scene loads.
struct RaceOptions {
  /// Rides with the bot (AutoplayRider) in every game scene, or with the style's rider.
  bool autoplay = false;
  AutoplayStyle style = AutoplayStyle::Bot;
  /// The bot's skill, 0..1.
  float skill = 0.8f;
  /// > 0: the saved level is set to this before the first scene, as if the player had reached it.
  int startLevel = 0;
  /// Quit once the first race is won.
  bool exitAfterRace = false;
  /// > 0 with autoplay: ride this many races back to back, each won race leaving for the next
  /// level as the win screen does, and quit after the last.
  int races = 0;
  /// Every game scene is seen from behind the player (a developer's view; ChaseCamera).
  bool chaseCamera = false;
};

/// What one race came to, for the headless result line and the tests.
struct RaceResult {
  int level = 0;            ///< the level ridden (after any draw or fallback)
  double finishTime = 0;    ///< seconds of game time from the tap-to-start to the finish
  int rank = 1;             ///< the player's place at the finish
  int hits = 0;             ///< opponents the player ran into
  /// The level's best finish time before this race, seconds; < 0 when it had none.
  double previousBest = -1;
  /// This race beat the level's earlier best (it is the best now).
  bool newBest = false;

  /// "race result: level 1 | finish 63.48 s | rank 1 | hits 0"
  std::string ToLine() const;
};

/// The record of the race of the current game scene, and who wants to hear of its end.
/// Main thread only.
class RaceSession {
 public:
  static RaceOptions& Options();
  /// Called once per won race, at the finish.
  static void SetFinishListener(std::function<void(const RaceResult&)> listener);

  // The race controller and the contact rules report here.
  static void Begin(int level);
  static void MarkStart(double gameTime);
  static void CountHit() { ++Current().hits; }
  /// Also keeps the level's best finish time in the preference store of the current engine.
  static void ReportFinish(double gameTime, int rank);
  /// Saves `seconds` as the level's best time if it beats the saved one (or there is none) and
  /// tells what the best was before: < 0 for none. Times of 0 or less are not race times and
  /// are not saved.
  static double RecordBestTime(fw::PreferenceStore& prefs, int level, double seconds, bool& newBest);
  /// The level's saved best finish time, seconds, or < 0.
  static double BestTime(const fw::PreferenceStore& prefs, int level);

  static RaceResult& Current();
  static double startTime();
  /// Races won in this process.
  static int racesWon();

  /// What a run does once a race is won: on to the next race of a multi-race autoplay run, or
  /// quit when the options say so.
  static void AfterWin(fw::Engine& engine);

  /// Applies the options to an engine that has not loaded its first scene: the start level
  /// goes to the preference store, and every game scene gets the bot when autoplay is on and the
  /// chase camera when asked for.
  static void Install(fw::Engine& engine, const RaceOptions& options);
};
