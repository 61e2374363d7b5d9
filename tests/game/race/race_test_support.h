#pragma once
// Shared set-up of the race tests: a throw-away assets folder built from the real assets and
// the fixture levels and bicycles, and a headless game scene running on it.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "support/scripted_services.h"
#include "support/test_context.h"

class GameManager;
class AutoplayRider;
namespace Dunmere {
class ForwardCharacterMover;
}

namespace race_test {

namespace fs = std::filesystem;

/// tests/game/race/fixtures
fs::path FixtureDir();
/// The game's assets folder.
fs::path AssetsDir();
/// The numbers of the levels shipped in the assets folder (Levels/lvlN.json), ascending.
std::vector<int> AuthoredLevels();

/// A temporary assets folder: the real scenes, materials and UI linked in, levels and bicycles
/// copied from fixtures as asked. Removed at destruction.
class TempAssets {
 public:
  TempAssets();
  ~TempAssets();
  const fs::path& root() const { return m_root; }
  /// Copies a fixture file (relative to FixtureDir) to "Levels/lvl<n>.json", renaming its root.
  void Level(int n, const std::string& fixture = "Levels/lvl1.json");
  void Cycle(int n, const std::string& fixture = "Cycles/Bmx1.json");
  /// Links a folder of the real assets ("Levels") in place of fixtures.
  void LinkReal(const std::string& folder);
  void Write(const std::string& relative, const std::string& text);

 private:
  fs::path m_root;
};

struct GameOptions {
  int systemMemoryMB = 4096;
  int screenWidth = 1280, screenHeight = 720;
  uint64_t seed = 7;
  double frameSeconds = 1.0 / 60.0;
  /// Prefs written before the scene loads.
  std::vector<std::pair<std::string, int>> prefs;
  /// A null audio device that records what played.
  bool audio = false;
  /// Saved progress in a file under this folder; empty: in memory.
  std::string dataDir;
};

/// A headless engine with physics, input, tweens, a phone of the given memory, the analytics
/// facade on a scripted service, and Scenes/Game loaded from the assets folder.
class GameRun {
 public:
  GameRun(const fs::path& assets, GameOptions options = {});
  ~GameRun();
  fw::testing::TestContext& ctx() { return *m_ctx; }
  fw::Engine& engine() { return m_ctx->engine(); }
  GameManager* gm();
  Dunmere::ForwardCharacterMover* mover();
  std::vector<std::string> events() const;
  int Count(const std::string& event) const;
  int Pref(const std::string& key, int def = 0);
  template <class T>
  void Set(const std::string& key, T value) { SetPref(key, static_cast<int>(value)); }
  void SetPref(const std::string& key, int value);
  /// Spawns the bot and runs until the race is won or `limit` seconds of game time passed;
  /// returns true when won.
  bool RideToWin(double limit, float skill = 0.8f);
  /// Runs, with whatever rider the test has put in the scene, until the race is won or `limit`
  /// seconds of game time passed; returns true when won. `lineAt` gets the game time the finish
  /// line was crossed (-1: never), `wonAt` that of the finish.
  bool RideUntilWon(double limit, double* lineAt = nullptr, double* wonAt = nullptr);
  /// Ramps the mover was thrown up by during the last ride.
  int jumps() const { return m_jumps; }

 private:
  std::shared_ptr<fw::testing::ScriptedAnalytics> m_analytics;
  std::unique_ptr<fw::testing::TestContext> m_ctx;
  int m_jumps = 0;
};

}  // namespace race_test
