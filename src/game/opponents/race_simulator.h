#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/result.h"

/// One way of riding in the simulator: the bot's skill and whether (and when) it takes the
/// sprint booster.
struct SkillPreset {
  std::string name;
  float skill = 0.6f;
  /// Seconds after the tap-to-start when the booster is taken; negative: never.
  double boosterAt = -1;

  /// "perfect" (skill 1, booster), "average" (0.6, booster), "weak" (0.2: looks less far ahead,
  /// steers late and wobbles; no booster). Null for an unknown name.
  static const SkillPreset* Find(const std::string& name);
  static const std::vector<SkillPreset>& All();
};

/// What one simulated race came to: one row of races.csv.
struct SimulatedRace {
  int level = 0;
  uint64_t seed = 0;
  std::string skill;
  bool finished = false;
  double finishTime = 0;             ///< seconds from the tap-to-start; the time limit when not finished
  int finalRank = 0;
  std::vector<int> ranks;            ///< the player's place at every whole second of the race
  int rankChanges = 0;               ///< times the shown place changed
  int overtakes = 0;                 ///< times it got better
  int hits = 0;
  int boosters = 0;
  std::vector<std::string> branches; ///< per opponent: the splines it took at forks, "a>b"

  static std::string CsvHeader();
  std::string CsvRow() const;
};

struct SimulationRequest {
  std::string assetsDir;
  std::vector<int> levels;
  std::vector<std::string> skills;
  int seeds = 10;
  std::string outDir;
  /// Game-time limit of one race, seconds.
  double raceLimit = 300;
  /// Path of the report script; empty: none is run.
  std::string reportScript;
  /// Races run side by side, each in a process of its own; the table is the same for any count.
  int jobs = 1;
};

/// Runs headless races with the autopilot, one fresh engine per race (seeded from the race's
/// seed, so a race is the same whatever ran before it and wherever it runs), back to back in
/// this process or spread over child processes, and writes the table of results in task order.
class RaceSimulator {
 public:
  /// "1-20", "1,3,5-7": the levels named, in order; an error names what could not be read.
  static fw::Result<std::vector<int>> ParseLevels(const std::string& text);
  /// "perfect,average,weak": checked against the presets.
  static fw::Result<std::vector<std::string>> ParseSkills(const std::string& text);

  /// One race on a level with a preset and a seed.
  static SimulatedRace RunRace(const std::string& assetsDir, int level, const SkillPreset& preset, uint64_t seed,
                               double limitSeconds = 300);

  /// The machine's cores: what --jobs is without a value.
  static int DefaultJobs();

  /// Every level x skill x seed (seeds 1..n), `jobs` at a time; writes outDir/races.csv and, when a report
  /// script is given and python3 with matplotlib is there, runs it on outDir. Prints progress
  /// and the wall time to stdout. Returns the process exit code.
  static int Run(const SimulationRequest& request);
};
