/*
 * Starts the game on small temporary level and bicycle files and checks the race manager from the
 * first load to the win. Most tests build a GameRun with chosen preferences, let a frame or two
 * pass so the level loads, tap to start, step the game clock, and then read the manager's fields,
 * the saved level, the counted events and the log. Saved values go into the options before the run
 * is built, because loading depends on them. Some checks go through static state such as the
 * loaded bicycle, so the loops end one run before building the next. Two tests call static
 * functions alone and need no run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/camera/virtual_camera.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/frontend/selection_manager.h"
#include "game/frontend/ui_manager.h"
#include "game/race/game_manager.h"
#include "game/race/item_tag.h"
#include "game/race/level_data.h"
#include "game/race/player_other_data.h"
#include "game/race/player_trigger.h"
#include "game/race/pref_keys.h"
#include "game/riding/autoplay_rider.h"
#include "game/riding/cycle_loader.h"
#include "game/riding/forward_character_mover.h"
#include "race_test_support.h"

using race_test::GameOptions;
using race_test::GameRun;
using race_test::TempAssets;

namespace {

// GoogleTest builds a new fixture for each test, so level files added by one test are not seen by
// the next. Level 1 and bicycle 1 are the least a race needs, and they are also what the
// broken-file tests fall back to.
struct GameManagerTest : ::testing::Test {
  TempAssets assets;
  void SetUp() override {
    assets.Level(1);
    assets.Cycle(1);
  }
  // Seeds the saved level before the run exists, so the first load already sees it. Without this
  // the tests start on level 1.
  GameOptions AtLevel(int level) {
    GameOptions o;
    o.prefs = {{std::string(PrefKeys::Level), level}};
    return o;
  }
};

// One saved level and the bar it must give. The slots light from the left, so lit is also the
// level's place in its group: level 5 is second in 4 to 6, giving lit 2 and fill (2 - 1) / 2 =
// 0.5.
struct BarCase {
  int level;
  std::vector<std::string> captions;
  int lit;
  float fill;
};

TEST_F(GameManagerTest, LevelBarShowsTheGroupOfThreeAroundTheSavedLevel) {
  const BarCase cases[] = {
      {1, {"Lv.1", "Lv.2", "Lv.3"}, 1, 0.0f},
      {2, {"Lv.1", "Lv.2", "Lv.3"}, 2, 0.5f},
      {3, {"Lv.1", "Lv.2", "Lv.3"}, 3, 1.0f},
      {4, {"Lv.4", "Lv.5", "Lv.6"}, 1, 0.0f},
      {5, {"Lv.4", "Lv.5", "Lv.6"}, 2, 0.5f},
      {12, {"Lv.10", "Lv.11", "Lv.12"}, 3, 1.0f},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.level);
    GameRun run(assets.root(), AtLevel(c.level));
    GameManager* gm = run.gm();
    ASSERT_NE(gm, nullptr);
    // The scene's bar starts full so that a tween to 0 is seen to happen.
    gm->imageFillBar->fillAmount = 0.7f;
    run.ctx().Frames(1);
    // Put back after the first frame, so that whatever that frame wrote, the next 1.2 s have to
    // bring the bar to its expected fill. For level 1 that means going from 0.7 down to 0.
    gm->imageFillBar->fillAmount = 0.7f;
    run.ctx().Seconds(1.2);
    // Stops the test before the loop indexes a list that is too short.
    ASSERT_EQ(gm->levelBarText.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(gm->levelBarText[i]->text, c.captions[i]);
      // Compares two truths, so a slot wrongly lit fails as well as one wrongly dark. For level 5,
      // slots 0 and 1 must carry the lit sprite and slot 2 must not.
      EXPECT_EQ(gm->levelBarImg[i]->sprite.path() == gm->levelOn.path(), i < c.lit) << "slot " << i;
    }
    EXPECT_NEAR(gm->imageFillBar->fillAmount, c.fill, 1e-4f);
  }
}

TEST(GameManagerStatics, MemoryClassesAndLevelBarArithmetic) {
  // The sizes sit at the edges of the classes: 1299 and 1300 MB must get different names, and so
  // must 12299 and 12300. An edge moved by one fails here.
  const std::pair<int, const char*> memory[] = {
      {1299, "device_memory_1gb"},  {1300, "device_memory_1_5gb"}, {3199, "device_memory_3gb"},
      {3699, "device_memory_3_5gb"}, {6199, "device_memory_6gb"},  {8199, "device_memory_8gb"},
      {12299, "device_memory_12gb"}, {12300, "device_memory_16gb"},
  };
  for (auto [mb, name] : memory) EXPECT_STREQ(GameManager::MemoryEventName(mb), name) << mb;
  // The second argument is the slot, counted from 0. Level 5 belongs to the group starting at 4,
  // so slot 0 reads Lv.4; level 6 is the last of that same group, so its slot 2 reads Lv.6 and not
  // Lv.9.
  EXPECT_EQ(GameManager::LevelBarCaption(5, 0), "Lv.4");
  EXPECT_EQ(GameManager::LevelBarCaption(6, 2), "Lv.6");
  EXPECT_FLOAT_EQ(GameManager::LevelBarFill(7), 0.0f);
}

TEST_F(GameManagerTest, MemoryDecidesTheFarClipAndTheRamEvent) {
  // Two neighbouring values pin the threshold: 3500 MB is already high memory, 3499 is not.
  const std::tuple<int, float, const char*> cases[] = {{3499, 150.0f, "device_ram_low"}, {3500, 250.0f, "device_ram_high"}};
  for (auto [mb, far, event] : cases) {
    SCOPED_TRACE(mb);
    GameOptions o;
    o.systemMemoryMB = mb;
    GameRun run(assets.root(), o);
    run.ctx().Frames(1);
    EXPECT_FLOAT_EQ(run.gm()->virtualCamera->lens.farClipPlane, far);
    EXPECT_EQ(run.Count(event), 1);
    EXPECT_EQ(run.Count("device_screen_resolution_1280x720"), 1);
  }
}

TEST_F(GameManagerTest, PastTheLastLevelEveryLoadDrawsFromThreeOnAndTheSavedLevelStays) {
  // Levels 2 to 6 exist on disk so that a draw of any of them loads, including 2, which the draw
  // must leave out. A missing file would send the race to another level and blur the result.
  for (int n = 2; n <= 6; ++n) assets.Level(n);
  std::set<int> drawn;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    GameOptions o = AtLevel(7);
    o.seed = seed;
    GameRun run(assets.root(), o);
    // Has to be lowered before the first frame; with the scene's 20, the saved 7 would not be past
    // the last level.
    run.gm()->maxLevels = 6;  // the scene says 20; these fixtures stop at 6
    run.ctx().Frames(1);  // the level loads on the race controller's first frame
    ASSERT_NE(run.gm()->loadedLevelNumber(), 0);
    drawn.insert(run.gm()->loadedLevelNumber());
    EXPECT_EQ(run.Pref(std::string(PrefKeys::Level)), 7);
  }
  EXPECT_EQ(drawn.count(1), 0u);
  EXPECT_EQ(drawn.count(2), 0u);
  for (int n : drawn) EXPECT_TRUE(n >= 3 && n <= 6) << n;
  // Only 3, 4, 5 and 6 may be drawn. Forty seeds must reach at least three of them, so a draw that
  // ignored the seed would give one number and fail.
  EXPECT_GE(drawn.size(), 3u) << "the draw should vary with the seed";
}

// Runs frames until the predicate holds (or the limit); returns the game time it held at.
template <class P>
double TimeWhen(GameRun& run, P predicate, double limit = 20) {
  // The limit is counted in game time, so this is for use while the clock runs; with the time
  // scale at 0 the end would not come nearer.
  double end = run.engine().time().time + limit;
  while (run.engine().time().time < end) {
    run.ctx().Frame();
    // Tested after each frame, so the answer is a whole frame's time and can be up to one frame
    // later than the event itself.
    if (predicate()) return run.engine().time().time;
  }
  // No valid game time, so a caller comparing it with an expected moment fails instead of passing
  // by chance.
  return -1;
}

TEST_F(GameManagerTest, ControlPassesToThePlayerTwoSecondsAfterTheTapOrSevenPointTwoWithAnUnlock) {
  for (bool unlock : {false, true}) {
    SCOPED_TRACE(unlock);
    GameRun run(assets.root());
    run.ctx().Frames(2);
    // Set after the opening frames and before the tap, which is when the longer wait has to be
    // chosen. The flag is static and must read false again once control is given, or a later race
    // would wait 7.2 s too.
    GameManager::SetShowunlockdata(unlock);
    double tap = run.engine().time().time;
    AutoplayRider::TapToStart();
    EXPECT_TRUE(run.gm()->gameStart);
    EXPECT_FALSE(run.gm()->AllowPlayerControll);
    EXPECT_FALSE(run.gm()->ArrowPointer->activeSelf());
    double given = TimeWhen(run, [&] { return run.gm()->AllowPlayerControll; });
    // The slack is one and a half frames at 60 per second, 0.025 s, since the moment is only seen
    // at frame ends.
    EXPECT_NEAR(given - tap, unlock ? 7.2 : 2.0, 1.5 / 60.0);
    EXPECT_TRUE(run.gm()->ArrowPointer->activeSelf());
    EXPECT_FALSE(GameManager::showunlockdata());
    EXPECT_EQ(run.Count("level_1_start"), 1);
    EXPECT_EQ(run.Count("s_0_level_1_start"), 1);
  }
}

TEST_F(GameManagerTest, TheHandsMoveOntoTheBicycleOneSecondAfterTheTap) {
  GameRun run(assets.root());
  run.ctx().Frames(2);
  fw::GameObject* selected = run.gm()->SelectedPlayer.Get();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->name, "Skin 1");
  AutoplayRider::TapToStart();
  run.ctx().Seconds(0.9);
  // Checked at 0.9 s and again at 1.1 s, which brackets the move at one second from both sides.
  EXPECT_EQ(run.gm()->PlayerhandTransform.Get(), nullptr);
  run.ctx().Seconds(0.2);
  fw::GameObject* hand = run.gm()->PlayerhandTransform.Get();
  ASSERT_NE(hand, nullptr);
  EXPECT_TRUE(hand->activeSelf());
  EXPECT_EQ(hand->transform().parent()->gameObject()->name, "Handlebar Pivot");
  EXPECT_EQ(run.gm()->PlayerhandParentTransform.Get(), hand->transform().parent()->gameObject());
  EXPECT_TRUE(run.ctx().log().Contains("PlayerHand new parent is: Handlebar Pivot"));
}

// Hands shown on a bicycle, and whether any rider's full body is.
struct RiderView {
  int hands = 0;
  int bodies = 0;
  // Parent of the hands found last, or null when none are shown. It names one pair only, so read
  // it together with a hands count of 1.
  fw::GameObject* handsParent = nullptr;
};
// Walks the bicycle's tree with its own stack and counts only what is really visible. An inactive
// object ends its branch, because nothing below it can be active in the hierarchy.
RiderView Look(PlayerOtherData& bike) {
  RiderView v;
  std::vector<fw::Transform*> open{&bike.transform()};
  while (!open.empty()) {
    fw::Transform* t = open.back();
    open.pop_back();
    fw::GameObject* go = t->gameObject();
    if (!go->activeInHierarchy()) continue;
    // The comma keeps both steps under the one condition: the count goes up and the parent is
    // noted only for a hands object.
    if (go->name == "Gameplay Hands") ++v.hands, v.handsParent = t->parent()->gameObject();
    if (go->name == "Rider Body") ++v.bodies;
    for (size_t i = 0; i < t->childCount(); ++i) open.push_back(t->GetChild(i));
  }
  return v;
}

TEST_F(GameManagerTest, TheInRaceShopHoldsTheRaceAndEveryPickStaysFirstPerson) {
  GameRun run(assets.root());
  run.ctx().Frames(2);
  AutoplayRider::TapToStart();
  run.ctx().Seconds(2.5);
  ASSERT_TRUE(run.gm()->AllowPlayerControll);
  UIManager* ui = UIManager::instance.Get();
  SelectionManager* sm = SelectionManager::instance.Get();
  ASSERT_TRUE(ui && sm);

  ui->Shop();
  EXPECT_EQ(run.engine().time().timeScale, 0.0f) << "the race runs on behind the shop";
  double raceTime = run.engine().time().time;
  run.ctx().Seconds(0.5);
  // Exact equality is meant: frames go on while the shop is open, but the game clock must not move
  // at all.
  EXPECT_EQ(run.engine().time().time, raceTime);

  struct Pick {
    const char* what;
    std::function<void()> act;
  };
  // The picks run in this order on one race, each starting from what the one before left: Back has
  // a preview to undo only because the first two made one.
  const Pick picks[] = {
      {"a locked skin previewed (the bicycle is loaded again)", [&] { sm->SetItemImages(true, false, false, 2); }},
      {"a hand previewed", [&] { sm->SetItemImages(false, false, true, 2); }},
      {"back to the saved skin on the same bicycle", [&] { sm->Back(); }},
  };
  for (const Pick& p : picks) {
    SCOPED_TRACE(p.what);
    p.act();
    // Fetched anew after each pick, since a preview may load the bicycle again and an earlier
    // pointer would then be stale. No frame runs between the pick and the look, so a rider's body
    // may not show even briefly.
    PlayerOtherData* bike = GameManager::LoadedBicycle();
    ASSERT_NE(bike, nullptr);
    RiderView v = Look(*bike);
    EXPECT_EQ(v.bodies, 0);
    EXPECT_EQ(v.hands, 1);
    ASSERT_NE(v.handsParent, nullptr);
    EXPECT_EQ(v.handsParent->name, "Handlebar Pivot");
  }

  ui->CloseShop();
  EXPECT_EQ(run.engine().time().timeScale, 1.0f);
  run.ctx().Seconds(0.5);
  EXPECT_GT(run.engine().time().time, raceTime + 0.4);
  EXPECT_EQ(Look(*GameManager::LoadedBicycle()).bodies, 0);
}

TEST_F(GameManagerTest, TheFinishLineRaisesTheLevelOncePerRace) {
  GameRun run(assets.root(), AtLevel(3));
  run.ctx().Frames(2);
  // No race was started here, so the arrow is switched on by hand; otherwise finding it hidden
  // afterwards would prove nothing.
  run.gm()->ArrowPointer->SetActive(true);
  run.gm()->FinishLine();
  EXPECT_EQ(run.Pref(std::string(PrefKeys::Level)), 4);
  EXPECT_FALSE(run.gm()->ArrowPointer->activeSelf());
  EXPECT_TRUE(run.gm()->levelWin);
  run.gm()->FinishLine();
  EXPECT_EQ(run.Pref(std::string(PrefKeys::Level)), 4);
  // Both touches are counted as hits, but only the first raises the level, from 3 to 4. The second
  // must find the race already won.
  EXPECT_EQ(run.Count("Finish Line Hit"), 2);
  EXPECT_EQ(run.Count("Level Increase"), 1);
}

TEST_F(GameManagerTest, TheFinishObjectInTheMenuOrAfterTheFinishDoesNothing) {
  GameRun run(assets.root());
  run.ctx().Frames(2);
  fw::GameObject* finish = nullptr;
  for (ItemTag* tag : run.engine().world().FindObjectsOfType<ItemTag>())
    if (tag->type == ItemType::Finish) finish = tag->gameObject();
  ASSERT_NE(finish, nullptr);
  auto* trigger = run.mover()->gameObject()->GetComponent<PlayerTrigger>();
  // Touched while still in the menu, by the trigger and then by a direct call, as the two ways in
  // must both refuse. The second that follows is longer than the 0.25 s payment delay, so a late
  // win would show.
  trigger->PlayerCollision(finish->GetComponent<ItemTag>());
  run.gm()->Finish();
  run.ctx().Seconds(1);
  EXPECT_EQ(run.Count("level_0_win"), 0);
  EXPECT_EQ(run.Count("level_1_win"), 0);
  EXPECT_FALSE(run.ctx().log().Contains("Finish RigidBody is Working"));

  // The race proper: the line, then the object; the win events come 0.25 s later, once.
  AutoplayRider::TapToStart();
  run.gm()->FinishLine();
  trigger->PlayerCollision(finish->GetComponent<ItemTag>());
  EXPECT_TRUE(run.ctx().log().Contains("Finish RigidBody is Working on 1"));
  // 0.2 s is short of the 0.25 s delay and 0.3 s is past it, so the win is seen to come neither at
  // once nor too late.
  run.ctx().Seconds(0.2);
  EXPECT_EQ(run.Count("level_1_win"), 0);
  run.ctx().Seconds(0.1);
  EXPECT_EQ(run.Count("level_1_win"), 1);
  EXPECT_EQ(run.Count("s_0_level_1_win"), 1);
  EXPECT_EQ(run.Count("level_1_winpanel_visit"), 1);
  EXPECT_FALSE(run.gm()->gameStart);
  trigger->PlayerCollision(finish->GetComponent<ItemTag>());
  run.gm()->Finish();
  run.ctx().Seconds(0.5);
  EXPECT_EQ(run.Count("level_1_win"), 1);
}

TEST(PlayerTriggerFinish, TheConnectivityCheckIsScheduledOnlyAboveLevelThree) {
  std::vector<ScheduledCall> three{{"GameManager", "Finish", 0.25f}, {"UIManager", "SkinUnlock", 1.5f}};
  std::vector<ScheduledCall> four{{"GameManager", "Finish", 0.25f},
                                  {"InternetRestricion", "SetContextToLevelEnd", 1.0f},
                                  {"UIManager", "SkinUnlock", 1.5f}};
  EXPECT_EQ(PlayerTrigger::FinishCalls(3), three);
  EXPECT_EQ(PlayerTrigger::FinishCalls(4), four);
}

TEST_F(GameManagerTest, TheFieldRidesIntoTheFinishObjectWhichStaysUntilThePlayerKnocksIt) {
  // Riders ahead of the player reach the end of the track first. Were the finish object free to
  // move before the knock, they would shove it off and the race could not be won any more.
  GameRun run(assets.root());
  run.ctx().Frames(2);
  fw::GameObject* finish = nullptr;
  for (ItemTag* tag : run.engine().world().FindObjectsOfType<ItemTag>())
    if (tag->type == ItemType::Finish) finish = tag->gameObject();
  ASSERT_NE(finish, nullptr);
  const glm::vec3 standing = finish->transform().position();
  AutoplayRider::TapToStart();  // the field rides; the player, left alone, stays at the start
  run.ctx().Seconds(10);
  int past = 0;
  // Proves that riders really reached the object. Without one past it, the unmoved position
  // checked next would say nothing.
  for (ItemTag* tag : run.engine().world().FindObjectsOfType<ItemTag>())
    if (tag->type == ItemType::AI && tag->transform().position().z > standing.z) ++past;
  ASSERT_GT(past, 0) << "no rider got past the finish object";
  EXPECT_LT(glm::distance(finish->transform().position(), standing), 1e-3f);

  auto* trigger = run.mover()->gameObject()->GetComponent<PlayerTrigger>();
  trigger->PlayerCollision(finish->GetComponent<ItemTag>());
  run.ctx().Seconds(0.5);
  EXPECT_GT(glm::distance(finish->transform().position(), standing), 1.0f);
}

// Shared with the bicycle test, where the fixture is copied as bicycle 2 instead and null again
// means that no file is there.
struct BadLevelCase {
  const char* fixture;  // copied as lvl2; nullptr: no file at all
  const char* message;
};

TEST_F(GameManagerTest, ABrokenLevelIsLoggedAndTheRaceStartsOnAnotherWithTheSavedLevelKept) {
  const BadLevelCase cases[] = {
      {nullptr, "Levels/lvl2"},
      {"broken/Levels/lvl2.json", "Levels/lvl2"},
      {"broken/Levels/lvl3.json", "Levels/lvl2: its root has no LevelData"},
      {"broken/Levels/lvl4.json", "Levels/lvl2: it has no main track spline"},
      {"broken/Levels/lvl5.json", "Levels/lvl2: it has no finish line"},
      // Numbers no level needs: a track point that made every percent NaN (a crash in the road
      // build), a road too wide to build, a barrel round the whole level and an inside-out
      // ramp (races that never ended).
      {"broken/Levels/lvl6.json", "/children/1/components/0/points: must be within 100000 of the origin"},
      {"broken/Levels/lvl7.json", "/children/1/components/2/width: must be between 0.001 and 10000"},
      {"broken/Levels/lvl8.json", "/children/6/components/0/radius: must be between 0 and 10000"},
      {"broken/Levels/lvl9.json", "/children/2/scale: must be from -10000 to 10000"},
      // A finish line no rider can cross.
      {"broken/Levels/lvl10.json", "Levels/lvl2: Finish Line: BoxCollider size [-1e+30, 3, 1] must be from 0 to 10000"},
  };
  for (const BadLevelCase& c : cases) {
    SCOPED_TRACE(c.fixture ? c.fixture : "missing");
    // A fresh folder per case, so that no broken level 2 is left over for the next one. It is
    // declared before the run and so outlives it.
    TempAssets local;
    local.Level(1);
    local.Cycle(1);
    if (c.fixture) local.Level(2, c.fixture);
    GameRun run(local.root(), AtLevel(2));
    run.ctx().Frames(2);
    EXPECT_TRUE(run.ctx().log().Contains(c.message));
    EXPECT_TRUE(run.ctx().log().Contains("riding level 1 instead"));
    EXPECT_EQ(run.gm()->loadedLevelNumber(), 1);
    ASSERT_NE(run.gm()->levelData.Get(), nullptr);
    EXPECT_EQ(run.gm()->levelData->gameObject()->name, "lvl1");
    EXPECT_EQ(run.Pref(std::string(PrefKeys::Level)), 2);
    // Only one level is in the world: the broken one was taken away.
    EXPECT_EQ(run.engine().world().FindObjectsOfType<LevelData>().size(), 1u);
    EXPECT_TRUE(run.RideToWin(60));
    // The win raises the saved level from 2 to 3, not from the ridden 1 to 2, so a broken file
    // cannot hold the player back.
    EXPECT_EQ(run.Pref(std::string(PrefKeys::Level)), 3);
  }
}

TEST_F(GameManagerTest, ABrokenBicycleIsLoggedAndTheFirstOneIsRiddenWithTheChoiceKept) {
  const BadLevelCase cases[] = {
      {nullptr, "bicycle Cycles/Bmx2"},
      {"broken/Cycles/Bmx2.json", "bicycle Cycles/Bmx2: its root has no PlayerConfig"},
      {"broken/Cycles/Bmx3.json", "bicycle Cycles/Bmx2"},
  };
  for (const BadLevelCase& c : cases) {
    SCOPED_TRACE(c.fixture ? c.fixture : "missing");
    TempAssets local;
    local.Level(1);
    local.Cycle(1);
    if (c.fixture) local.Cycle(2, c.fixture);
    GameOptions o;
    o.prefs = {{std::string(PrefKeys::SelectedCycle), 2}};
    GameRun run(local.root(), o);
    run.ctx().Frames(2);
    EXPECT_TRUE(run.ctx().log().Contains(c.message));
    EXPECT_TRUE(run.ctx().log().Contains("riding bicycle 1 instead"));
    ASSERT_NE(GameManager::LoadedBicycle(), nullptr);
    EXPECT_EQ(GameManager::LoadedBicycle()->gameObject()->name, "Bmx1");
    EXPECT_EQ(CycleLoader::instance->loadedCycle(), 1);
    // The saved choice stays 2 while bicycle 1 is ridden, so bicycle 2 is still the one chosen at
    // a later start.
    EXPECT_EQ(run.Pref(std::string(PrefKeys::SelectedCycle)), 2);
    // The fallback bicycle must be fully connected to the mover, not merely present in the world.
    EXPECT_NE(run.mover()->handlePivot.Get(), nullptr);
  }
}

}  // namespace
