// The end of a race: a won race is paid exactly once whatever stops the game between the line
// and the payment, and a race whose rider misses the finish object still ends in a win.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/scene/scene_manager.h"
#include "game/race/game_manager.h"
#include "game/race/item_tag.h"
#include "game/race/player_trigger.h"
#include "game/race/pref_keys.h"
#include "game/race/race_session.h"
#include "game/race/win_ledger.h"
#include "game/riding/autoplay_rider.h"
#include "game/riding/forward_character_mover.h"
#include "race_test_support.h"

using race_test::GameOptions;
using race_test::GameRun;
using race_test::TempAssets;

namespace {

const std::string kLevel(PrefKeys::Level), kCash(PrefKeys::Cash), kOwed(PrefKeys::WinCoinsOwed);

ItemTag* TagOf(GameRun& run, ItemType type) {
  for (ItemTag* tag : run.engine().world().FindObjectsOfType<ItemTag>())
    if (tag->type == type) return tag;
  return nullptr;
}

// Taps to start and waits until the player has control.
void StartRace(GameRun& run) {
  run.ctx().Frames(2);
  AutoplayRider::TapToStart();
  run.ctx().Seconds(2.1);
}

struct FinishTest : ::testing::Test {
  TempAssets assets;
  void SetUp() override {
    assets.Level(1);
    assets.Cycle(1);
  }
  std::string DataDir() const { return (assets.root() / "data").string(); }
};

// The process is killed (SIGKILL, no clean-up of any kind) after the line and after the finish
// object was touched, before the payment that follows 0.25 s later. The raise and what it owes
// are on disk together; the next start pays, once.
TEST_F(FinishTest, AKillBetweenTheLineAndThePaymentIsPaidOnceAtTheNextStart) {
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    GameOptions o;
    o.dataDir = DataDir();
    GameRun run(assets.root(), o);
    StartRace(run);
    auto* trigger = run.mover()->gameObject()->GetComponent<PlayerTrigger>();
    trigger->PlayerCollision(TagOf(run, ItemType::FinishLine));
    trigger->PlayerCollision(TagOf(run, ItemType::Finish));
    run.ctx().Seconds(0.1);
    if (run.Pref(kLevel) != 2 || run.Count("level_1_win") != 0) ::_exit(3);  // not the moment meant
    ::kill(::getpid(), SIGKILL);
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended with " << status;
  {
    auto store = fw::PreferenceStore::Open(DataDir());
    EXPECT_EQ(store->GetInt(kLevel), 2);
    EXPECT_EQ(store->GetInt(kCash, -1), -1) << "the kill came before the payment";
    EXPECT_EQ(store->GetInt(kOwed), 50) << "the raise went to disk without what it owes";
  }
  GameOptions o;
  o.dataDir = DataDir();
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    GameRun run(assets.root(), o);
    run.ctx().Frames(2);
    EXPECT_EQ(run.Pref(kLevel), 2);
    EXPECT_EQ(run.Pref(kCash), 50);
    EXPECT_FALSE(run.engine().prefs().HasKey(kOwed));
  }
}

// Pause, then Restart (or Home) after the line: the scene reloads before the finish object is
// reached. The level stays raised and the next start pays it.
TEST_F(FinishTest, ARestartAfterTheLinePaysTheWinAtTheReload) {
  GameRun run(assets.root());
  StartRace(run);
  run.mover()->gameObject()->GetComponent<PlayerTrigger>()->PlayerCollision(TagOf(run, ItemType::FinishLine));
  ASSERT_EQ(run.Pref(kLevel), 2);
  EXPECT_EQ(run.Pref(kCash), 0);
  ASSERT_TRUE(run.engine().scenes().LoadSceneNow(0).ok());
  run.ctx().Frames(2);
  EXPECT_EQ(run.Pref(kLevel), 2);
  EXPECT_EQ(run.Pref(kCash), 50);
  EXPECT_TRUE(run.ctx().log().Contains("50 coins paid now"));
  ASSERT_TRUE(run.engine().scenes().LoadSceneNow(0).ok());
  run.ctx().Frames(2);
  EXPECT_EQ(run.Pref(kCash), 50) << "paid once";
}

TEST(WinLedger, OwedCoinsAddUpAndArePaidOnce) {
  auto prefs = fw::PreferenceStore::InMemory();
  (void)prefs->SetInt(kCash, -7);  // a damaged balance counts from 0
  WinLedger::RecordWin(*prefs, 2, 50);
  WinLedger::RecordWin(*prefs, 3, 50);  // a second win before the first was paid
  EXPECT_EQ(prefs->GetInt(kLevel), 3);
  EXPECT_EQ(WinLedger::Owed(*prefs), 100);
  EXPECT_EQ(WinLedger::Settle(*prefs), 100);
  EXPECT_EQ(prefs->GetInt(kCash), 100);
  EXPECT_EQ(WinLedger::Settle(*prefs), 0);
  EXPECT_EQ(prefs->GetInt(kCash), 100);
  EXPECT_EQ(WinLedger::CashAfter(INT_MAX - 10, 50), INT_MAX);
}

// The rider crosses the line (or rides round it) and misses the finish object; the fixture's
// line spans x 10..26 at z 118, the object stands at x 18, z 124.
struct MissCase {
  const char* what;
  float x;              // where the rider rides up the track, heading +z
  bool turnAway;        // turns to +x just after the line
  double minSeconds;    // from the line to the win
  double maxSeconds;
};

TEST_F(FinishTest, ARiderWhoMissesTheFinishObjectStillWinsWithinSeconds) {
  const MissCase cases[] = {
      {"passes beside it", 23.0f, false, 0.0, 1.0},
      {"turns away after the line", 23.0f, true, 3.0, 3.5},
      {"rides round the line and past the object", 29.0f, false, 0.0, 1.0},
  };
  for (const MissCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run(assets.root());
    StartRace(run);
    Dunmere::ForwardCharacterMover* m = run.mover();
    m->PlaceAt(glm::vec3(c.x, 0.06f, 96), glm::vec3(0, 0, 1));
    auto* input = run.engine().GetSystem<fw::Input>();
    input->Inject(fw::InputEvent::Touch(fw::InputEventType::TouchDown, 1, glm::vec2(640, 200)));
    double lineAt = -1, wonAt = -1;
    bool turned = false;
    bool won = false;
    RaceSession::SetFinishListener([&](const RaceResult&) {
      won = true;
      wonAt = run.engine().time().time;
    });
    for (int frame = 0; frame < 60 * 12 && !won; ++frame) {
      run.ctx().Frame();
      if (lineAt < 0 && run.gm()->levelWin) lineAt = run.engine().time().time;
      if (c.turnAway && !turned && m->transform().position().z > 120) {
        m->transform().SetForward(glm::vec3(1, 0, 0));
        turned = true;
      }
    }
    RaceSession::SetFinishListener(nullptr);
    ASSERT_TRUE(won);
    ASSERT_GE(lineAt, 0) << "the line's rule ran first";
    EXPECT_GE(wonAt - lineAt, c.minSeconds);
    EXPECT_LE(wonAt - lineAt, c.maxSeconds);
    EXPECT_TRUE(run.ctx().log().Contains("the finish object was missed"));
    EXPECT_EQ(run.Pref(kLevel), 2);
    EXPECT_EQ(run.Pref(kCash), 50);
    EXPECT_EQ(run.Count("Level Increase"), 1);
    EXPECT_EQ(run.Count("level_1_win"), 1);
  }
}

}  // namespace
