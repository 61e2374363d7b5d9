// The ghost of the best run: a recorded race rides again on the recorded clock, a file that
// cannot be trusted gives no ghost, only a faster finish replaces the kept run, and the
// settings' switch hides it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/game_object.h"
#include "engine/io/file_io.h"
#include "engine/physics/collider.h"
#include "engine/spline/spline_computer.h"
#include "game/frontend/ghost_switch.h"
#include "game/frontend/race_progress_bar.h"
#include "game/race/game_manager.h"
#include "game/race/ghost_race.h"
#include "game/race/ghost_run.h"
#include "game/race/item_tag.h"
#include "game/race/level_data.h"
#include "game/race/pref_keys.h"
#include "game/race/race_session.h"
#include "game/riding/autoplay_rider.h"
#include "game/riding/forward_character_mover.h"
#include "race_test_support.h"
#include "support/temp_cleanup.h"

using race_test::GameOptions;
using race_test::GameRun;
using race_test::TempAssets;
namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteBytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

fs::path ScratchDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("fw_ghost_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  fw::testing::RemoveAfterTest(dir);
  return dir;
}

// Taps to start and waits until the player has control.
void StartRace(GameRun& run) {
  run.ctx().Frames(2);
  AutoplayRider::TapToStart();
  run.ctx().Seconds(2.1);
}

fw::SplineComputer& Track(GameRun& run) { return *run.gm()->levelData->splineComputer; }

double Along(GameRun& run, const glm::vec3& p) {
  fw::SplineComputer& track = Track(run);
  return track.DistanceAtPercent(track.Project(p).percent);
}

// One race ridden by the bot on the fixture level; its ghost file is what the tests start from.
struct Recorded {
  std::string file;
  double seconds = 0;
  float trackLength = 0;
  double finishAlong = 0;  // how far along the main track the player was at the finish
};

class GhostRaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_assets = new TempAssets();
    s_assets->Level(1);
    s_assets->Cycle(1);
    fs::path dir = ScratchDir("recorded");
    GameOptions o;
    o.dataDir = dir.string();
    GameRun run(s_assets->root(), o);
    ASSERT_TRUE(run.RideToWin(240));
    s_recorded.seconds = RaceSession::Current().finishTime;
    s_recorded.trackLength = static_cast<float>(Track(run).CalculateLength());
    s_recorded.finishAlong = Along(run, run.mover()->transform().position());
    s_recorded.file = ReadBytes(dir / GhostRun::FileName(1));
  }
  static void TearDownTestSuite() {
    delete s_assets;
    s_assets = nullptr;
  }

  // A data folder holding the recorded run as level 1's best.
  GameOptions WithRecorded(const std::string& name) {
    fs::path dir = ScratchDir(name);
    WriteBytes(dir / GhostRun::FileName(1), s_recorded.file);
    GameOptions o;
    o.dataDir = dir.string();
    return o;
  }

  static inline TempAssets* s_assets = nullptr;
  static inline Recorded s_recorded;
};

TEST_F(GhostRaceTest, TheRecordedRaceIsKeptAndRidesAgainOnItsClock) {
  ASSERT_FALSE(s_recorded.file.empty()) << "the won race kept no ghost file";
  auto kept = GhostRun::Decode(s_recorded.file, 1, s_recorded.trackLength);
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_DOUBLE_EQ(kept.value().finishSeconds, s_recorded.seconds);

  GameRun run(s_assets->root(), WithRecorded("replay"));
  StartRace(run);
  GhostRace* ghost = GhostRace::instance.Get();
  ASSERT_TRUE(ghost && ghost->riding());
  fw::GameObject* rider = ghost->ghostObject();
  ASSERT_NE(rider, nullptr);
  // Looks only: nothing of it collides or carries a tag the field and the rank count, and it
  // is on its own layer.
  EXPECT_TRUE(rider->GetComponentsInChildren<fw::Collider>(true).empty());
  EXPECT_TRUE(rider->GetComponentsInChildren<ItemTag>(true).empty());
  EXPECT_EQ(rider->layer(), GhostRace::kGhostLayer);

  // The player stands at the start; the ghost rides the recorded race to the finish.
  double passed = -1;
  RaceProgressBar* bar = run.engine().world().FindObjectOfType<RaceProgressBar>(true);
  float barAtPass = -1;
  while (passed < 0 && run.engine().time().time - RaceSession::startTime() < s_recorded.seconds + 5) {
    run.ctx().Frame();
    if (Along(run, ghost->ghostPosition()) >= s_recorded.finishAlong - 0.25) {
      passed = run.engine().time().time - RaceSession::startTime();
      if (bar) barAtPass = bar->ghostProgress();
    }
  }
  ASSERT_GE(passed, 0) << "the ghost never reached where the race ended";
  EXPECT_NEAR(passed, s_recorded.seconds, 0.1);
  // The progress bar's ghost marker has reached the finish with it, the idle player's has not.
  ASSERT_NE(bar, nullptr);
  EXPECT_GT(barAtPass, 0.99f);
  EXPECT_LT(bar->playerProgress(), 0.05f);
}

// Times relative to the kept run's: only a faster finish replaces it.
TEST_F(GhostRaceTest, OnlyAFasterFinishReplacesTheKeptRun) {
  struct Case {
    double delta;
    bool replaced;
  };
  for (Case c : {Case{+5.0, false}, Case{0.0, false}, Case{-5.0, true}}) {
    SCOPED_TRACE(c.delta);
    GameOptions o = WithRecorded("faster");
    fs::path file = fs::path(o.dataDir) / GhostRun::FileName(1);
    GameRun run(s_assets->root(), o);
    StartRace(run);
    double finish = s_recorded.seconds + c.delta;
    GhostRace::instance.Get()->RaceFinished(finish);
    std::string now = ReadBytes(file);
    EXPECT_EQ(now != s_recorded.file, c.replaced);
    auto kept = GhostRun::Decode(now, 1, s_recorded.trackLength);
    ASSERT_TRUE(kept.ok()) << kept.error();
    EXPECT_DOUBLE_EQ(kept.value().finishSeconds, c.replaced ? finish : s_recorded.seconds);
  }
}

// The settings' switch, flipped before the race: off, the kept run is not ridden.
TEST_F(GhostRaceTest, TheSwitchHidesTheGhost) {
  for (int flips : {0, 1, 2}) {
    SCOPED_TRACE(flips);
    GameRun run(s_assets->root(), WithRecorded("switch"));
    run.ctx().Frame();
    GhostSwitch* toggle = run.engine().world().FindObjectOfType<GhostSwitch>(true);
    ASSERT_NE(toggle, nullptr);
    for (int i = 0; i < flips; ++i) toggle->Flip();
    EXPECT_EQ(run.Pref(std::string(PrefKeys::Ghost), 1), flips % 2 == 0 ? 1 : 0);
    StartRace(run);
    GhostRace* ghost = GhostRace::instance.Get();
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->riding(), flips % 2 == 0);
    EXPECT_EQ(ghost->ghostObject() != nullptr, flips % 2 == 0);
    EXPECT_TRUE(ghost->best().has_value()) << "the kept run still counts for what beats it";
  }
}

// A damaged file in the data folder: the race rides without a ghost, says which file, and its
// finish replaces the file with a good one.
TEST_F(GhostRaceTest, ADamagedFileIsNotRiddenAndIsReplacedAtTheFinish) {
  fs::path dir = ScratchDir("damaged");
  fs::path file = dir / GhostRun::FileName(1);
  WriteBytes(file, s_recorded.file.substr(0, s_recorded.file.size() / 2));
  GameOptions o;
  o.dataDir = dir.string();
  GameRun run(s_assets->root(), o);
  StartRace(run);
  GhostRace* ghost = GhostRace::instance.Get();
  ASSERT_NE(ghost, nullptr);
  EXPECT_FALSE(ghost->riding());
  EXPECT_FALSE(ghost->best().has_value());
  EXPECT_TRUE(run.ctx().log().Contains(file.string())) << "the log names the file";
  ghost->RaceFinished(s_recorded.seconds + 10);
  EXPECT_TRUE(GhostRun::Decode(ReadBytes(file), 1, s_recorded.trackLength).ok());
}

// ---- The file on its own ----

GhostRun SmallRun(int level = 3) {
  GhostRun run;
  run.level = level;
  run.trackLength = 500;
  for (int i = 0; i < 5; ++i) run.samples.push_back({glm::vec3(0, 0, 10.0f * i), glm::quat(1, 0, 0, 0), 0});
  run.finishSeconds = 0.18;  // between the grid's 0.15 and 0.20
  return run;
}

TEST(GhostRun, PlaysBackBetweenItsSamples) {
  GhostRun run = SmallRun();
  struct Case {
    double t;
    float z;
  };
  // 10 units per twentieth of a second on the grid; the last gap ends at the finish.
  for (Case c : {Case{-1, 0}, Case{0.025, 5}, Case{0.1, 20}, Case{0.165, 35}, Case{0.18, 40}, Case{9, 40}}) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(run.PoseAt(c.t).position.z, c.z, 1e-3);
  }
}

TEST(GhostRun, FilesThatCannotBeTrustedAreNotRidden) {
  fs::path dir = ScratchDir("files");
  fw::EngineSettings settings = fw::testing::TestContext::Defaults();
  settings.dataDir = dir.string();
  fw::testing::TestContext ctx(settings);
  const std::string good = SmallRun().Encode();
  auto withNaN = SmallRun();
  withNaN.samples[2].position.y = std::numeric_limits<float>::quiet_NaN();
  auto longer = good;
  longer.insert(longer.size() - 4, std::string(32, '\0'));
  auto otherVersion = good;
  otherVersion[8] = 9;
  auto flipped = good;
  flipped[60] ^= 0x10;
  auto badFinish = SmallRun();
  badFinish.finishSeconds = 3;
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"a good one", good, nullptr},
      {"empty", "", "too short"},
      {"truncated", good.substr(0, good.size() - 7), "cut short"},
      {"run on", longer, "cut short or run on"},
      {"garbage", std::string(400, '\x5a'), "not a ghost file"},
      {"another version", otherVersion, "format version 9"},
      {"a flipped bit", flipped, "check sum"},
      {"another level", SmallRun(4).Encode(), "recorded on level 4"},
      {"not a number", withNaN.Encode(), "not a number"},
      {"a race time its samples do not fit", badFinish.Encode(), "does not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ctx.log().Clear();
    WriteBytes(dir / GhostRun::FileName(3), c.bytes);
    auto loaded = GhostStore::Load(ctx.engine(), 3, 500);
    EXPECT_EQ(loaded.has_value(), c.reason == nullptr);
    if (c.reason) {
      EXPECT_TRUE(ctx.log().Contains((dir / GhostRun::FileName(3)).string() + " is not used: ")) << "the log names the file";
      EXPECT_TRUE(ctx.log().Contains(c.reason)) << "the log says why";
    }
  }
  // The same file, for another track than the one it was recorded on.
  WriteBytes(dir / GhostRun::FileName(3), good);
  EXPECT_FALSE(GhostStore::Load(ctx.engine(), 3, 520).has_value());
}

}  // namespace
