/*
 * Builds a headless race for tests and drives it frame by frame. TempAssets lays out a temporary
 * folder in which shared asset folders are symlinks and levels and bicycles are copies; GameRun
 * loads the game scene from such a folder, so the files belong there before it is constructed.
 * GameRun puts scripted services into the global Platform(), then creates the engine, writes the
 * prefs, starts the analytics facade and loads the scene, in that order. Platform() and the finish
 * listener outlive a run, so its destructor resets both.
 */
#include "race_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/scene/scene_manager.h"
#include "engine/setup/engine_builder.h"
#include "game/platform/platform_services.h"
#include "game/race/game_manager.h"
#include "game/race/race_session.h"
#include "game/riding/autoplay_rider.h"
#include "game/riding/cycle_loader.h"
#include "game/riding/forward_character_mover.h"
#include "game/telemetry/firebase_manager.h"

namespace race_test {

// Not __FILE__: a compiler cache that rewrites paths relative to the build folder would leave
// it pointing nowhere from where the tests run.
fs::path FixtureDir() { return fs::path(FW_TEST_SOURCE_DIR) / "game" / "race" / "fixtures"; }
fs::path AssetsDir() { return fs::path(FW_ASSETS_DIR); }

// Directory order is unspecified, so the numbers are sorted as integers, which puts 10 after 2. A
// missing Levels folder gives an empty list, because the error code keeps the iterator's
// constructor from throwing.
std::vector<int> AuthoredLevels() {
  std::vector<int> levels;
  std::regex name(R"(lvl(\d+)\.json)");
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(AssetsDir() / "Levels", ec)) {
    std::smatch m;
    std::string file = entry.path().filename().string();
    if (std::regex_match(file, m, name)) levels.push_back(std::stoi(m[1]));
  }
  std::sort(levels.begin(), levels.end());
  return levels;
}

// The process id and a counter keep the folders of parallel and repeated runs apart. Slashes,
// which parameterised test names contain, become underscores so that they do not split the path.
TempAssets::TempAssets() {
  static int counter = 0;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? info->name() : "race";
  std::replace(name.begin(), name.end(), '/', '_');
  m_root = fs::temp_directory_path() / ("fw_race_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_" + name);
  fs::remove_all(m_root);
  fs::create_directories(m_root / "Levels");
  fs::create_directories(m_root / "Cycles");
  // Every shared folder (props, materials, sounds ...) is linked; only levels and bicycles are the test's own.
  for (const auto& entry : fs::directory_iterator(AssetsDir())) {
    std::string folder = entry.path().filename().string();
    if (entry.is_directory() && folder != "Levels" && folder != "Cycles")
      fs::create_directory_symlink(entry.path(), m_root / folder);
  }
}

TempAssets::~TempAssets() {
  std::error_code ec;
  // remove_all deletes symlinks without following them, so the real assets stay. The error code
  // keeps the destructor from throwing.
  fs::remove_all(m_root, ec);
}

namespace {

void CopyRenamed(const fs::path& from, const fs::path& to, const std::string& name) {
  std::ifstream in(from);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  // Broken fixtures are copied byte for byte; good ones get the name their path gives them.
  auto doc = nlohmann::json::parse(text, nullptr, false);
  // Parsing without exceptions marks bad JSON as discarded, which skips the rename. With n = 3 a
  // good level gets "lvl3" as its root name, matching lvl3.json.
  if (!doc.is_discarded() && doc.is_object() && doc.contains("name")) {
    doc["name"] = name;
    text = doc.dump(1);
  }
  std::ofstream(to) << text;
}

}  // namespace

void TempAssets::Level(int n, const std::string& fixture) {
  CopyRenamed(FixtureDir() / fixture, m_root / "Levels" / ("lvl" + std::to_string(n) + ".json"), "lvl" + std::to_string(n));
}

void TempAssets::Cycle(int n, const std::string& fixture) {
  CopyRenamed(FixtureDir() / fixture, m_root / "Cycles" / ("Bmx" + std::to_string(n) + ".json"), "Bmx" + std::to_string(n));
}

void TempAssets::LinkReal(const std::string& folder) {
  // The folder has to go first, since a symlink cannot be created over it; fixtures copied earlier
  // go with it. Later writes to this folder would pass through the link into the real assets.
  fs::remove_all(m_root / folder);
  fs::create_directory_symlink(AssetsDir() / folder, m_root / folder);
}

void TempAssets::Write(const std::string& relative, const std::string& text) {
  fs::create_directories((m_root / relative).parent_path());
  std::ofstream(m_root / relative) << text;
}

GameRun::GameRun(const fs::path& assets, GameOptions options) {
  m_analytics = std::make_shared<fw::testing::ScriptedAnalytics>();
  m_analytics->inlineCallbacks = true;
  Platform().analytics = m_analytics;
  Platform().remoteConfig = std::make_shared<fw::testing::ScriptedRemoteConfig>();
  auto s = fw::testing::TestContext::Defaults();
  s.assetsDir = assets.string();
  s.buildScenes = {"Scenes/Game"};
  s.seed = options.seed;
  s.manualFrameSeconds = options.frameSeconds;
  s.dataDir = options.dataDir;
  fw::DeviceProfile phone;
  phone.name = "test phone";
  phone.values.systemMemoryMB = options.systemMemoryMB;
  phone.values.graphicsMemoryMB = 2048;
  phone.screenWidth = options.screenWidth;
  phone.screenHeight = options.screenHeight;
  fw::EngineBuilder builder;
  builder.Device(phone).Physics().Input();
  if (options.audio) builder.Audio({.nullDevice = true});
  m_ctx = std::make_unique<fw::testing::TestContext>(std::move(builder), s);
  fw::Engine& e = m_ctx->engine();
  for (auto& [key, value] : options.prefs) (void)e.prefs().SetInt(key, value);
  auto* fb = e.world().CreateObject("Firebase")->AddComponent<FirebaseManager>();
  fb->defaultsAsset.clear();
  // Lets the facade survive the scene load below and receive the race's events.
  fb->gameObject()->dontDestroyOnLoad = true;
  m_ctx->Frames(2);  // the facade initialises before the race logs its first events
  fw::Status st = e.scenes().LoadSceneNow(0);
  // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed load is recorded and
  // the object is still built.
  EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.error());
  // The scene's debug gate silences debug lines as a release build would; the tests read them.
  fw::Log::SetDebugEnabled(true);
}

GameRun::~GameRun() {
  // The engine goes first, while the services its components may use are still in Platform(); left
  // to member destruction, it would outlive the reset below.
  m_ctx.reset();
  Platform() = {};
  RaceSession::SetFinishListener(nullptr);
}

GameManager* GameRun::gm() { return GameManager::instance.Get(); }
Dunmere::ForwardCharacterMover* GameRun::mover() { return GameManager::PlayerMover(); }
std::vector<std::string> GameRun::events() const { return m_analytics->events(); }
int GameRun::Count(const std::string& event) const {
  auto all = events();
  return static_cast<int>(std::count(all.begin(), all.end(), event));
}
int GameRun::Pref(const std::string& key, int def) { return engine().prefs().GetInt(key, def); }
void GameRun::SetPref(const std::string& key, int value) { (void)engine().prefs().SetInt(key, value); }

bool GameRun::RideToWin(double limit, float skill) {
  auto* bot = engine().world().CreateObject("Autoplay")->AddComponent<AutoplayRider>();
  bot->skill = skill;
  return RideUntilWon(limit);
}

bool GameRun::RideUntilWon(double limit, double* lineAt, double* wonAt) {
  bool won = false;
  double wonTime = -1, lineTime = -1;
  // The listener refers to this call's local variables, so it must be removed before returning,
  // after a win or a timeout.
  RaceSession::SetFinishListener([&](const RaceResult&) {
    won = true;
    wonTime = engine().time().time;
  });
  double end = engine().time().time + limit;
  m_jumps = 0;
  bool up = false;
  while (!won && engine().time().time < end) {
    m_ctx->Frame();
    if (lineTime < 0 && gm() && gm()->levelWin) lineTime = engine().time().time;
    // A ramp sets the vertical speed to exactly 8 (gravity then takes it down).
    bool thrown = mover() && mover()->verticalVelocity == 8.0f;
    // Only the change to 8 counts, so a throw that still reads 8 on the next frame is one jump.
    if (thrown && !up) ++m_jumps;
    up = thrown;
  }
  RaceSession::SetFinishListener(nullptr);
  if (lineAt) *lineAt = lineTime;
  if (wonAt) *wonAt = wonTime;
  return won;
}

}  // namespace race_test
