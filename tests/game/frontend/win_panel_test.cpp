// The win panel's account of the race, the ad buttons without an ad, and what the screens
// sound like: every button's click, the win jingle and coins, the mix of the race.
#include <algorithm>
#include <cmath>
#include <functional>
#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/audio/audio_manager.h"
#include "game/frontend/rewarded_ads.h"
#include "game/frontend/shop_manager.h"
#include "game/frontend/ui_manager.h"
#include "game/frontend/win_summary.h"
#include "game/race/game_manager.h"
#include "game/race/race_session.h"
#include "game/riding/autoplay_rider.h"
#include "support/test_context.h"
#include "walk_support.h"

using frontend_test::WalkOptions;
using frontend_test::WalkRun;

namespace {

std::string TextOf(WalkRun& run, const std::string& name) {
  fw::GameObject* go = run.Find(name);
  auto* t = go ? go->GetComponent<fw::ui::Text>() : nullptr;
  return t ? t->text : "<none>";
}

const std::deque<fw::AudioPlayRecord>& Played(WalkRun& run) {
  return run.engine().GetSystem<fw::AudioSystem>()->device().played();
}

bool IsClip(const fw::AudioPlayRecord& r, const std::string& name) {
  return r.clip == name || (r.clip.size() > name.size() && r.clip.ends_with("/" + name));
}

int Plays(WalkRun& run, const std::string& clip, size_t from = 0) {
  int n = 0;
  const auto& played = Played(run);
  for (size_t i = from; i < played.size(); ++i) n += IsClip(played[i], clip);
  return n;
}

int WinJingles(WalkRun& run, size_t from) { return Plays(run, "Win", from) + Plays(run, "Win2", from) + Plays(run, "Win3", from); }

bool UnderCanvas(fw::GameObject* go) {
  for (fw::Transform* t = &go->transform(); t; t = t->parent())
    if (t->gameObject()->name == "Front End Canvas") return true;
  return false;
}

// The front end's button of that name under an object of that name (the shop has a "Watch
// Ad" per item, the game scene a second "Sprint Booster").
fw::ui::Button* ButtonUnder(WalkRun& run, const std::string& name, const std::string& ancestor) {
  for (fw::ui::Button* b : run.engine().world().FindObjectsOfType<fw::ui::Button>(true)) {
    fw::GameObject* go = b->gameObject();
    if (go->name != name || !UnderCanvas(go)) continue;
    for (fw::Transform* t = &go->transform(); t; t = t->parent())
      if (t->gameObject()->name == ancestor) return b;
  }
  return nullptr;
}

// From the menu to the skin-unlock panel: a race started by a tap, its finish reached by hand.
void WinTheRace(WalkRun& run, double rideSeconds) {
  ASSERT_TRUE(run.Tap("Tap To Start"));
  run.Seconds(rideSeconds);
  GameManager::instance->FinishLine();
  GameManager::instance->Finish();
  // The finish object's contact schedules the skin-unlock panel; here it is opened by hand.
  UIManager::instance->SkinUnlock();
  ASSERT_TRUE(run.Shown("Skin Unlock"));
  run.Seconds(3.5);
}

}  // namespace

TEST(WinSummary, LabelsOfPlaceTimeAndReward) {
  const std::pair<int, const char*> places[] = {{1, "1st place"},   {2, "2nd place"},   {3, "3rd place"},  {4, "4th place"},
                                                {11, "11th place"}, {12, "12th place"}, {13, "13th place"}, {21, "21st place"},
                                                {22, "22nd place"}, {103, "103rd place"}};
  for (auto [rank, label] : places) EXPECT_EQ(WinSummary::PlaceLabel(rank), label) << rank;
  const std::pair<double, const char*> times[] = {{0, "0:00.00"},      {42.374, "0:42.37"}, {59.996, "1:00.00"},
                                                  {65, "1:05.00"},      {600.5, "10:00.50"}, {-3, "0:00.00"}};
  for (auto [seconds, label] : times) EXPECT_EQ(WinSummary::TimeLabel(seconds), label) << seconds;
  EXPECT_EQ(WinSummary::RewardLabel(50), "+50");
}

TEST(WinSummary, TheBestTimeIsKeptPerLevelAndOnlyAFasterRaceBeatsIt) {
  fw::testing::TestContext ctx;
  fw::PreferenceStore& prefs = ctx.engine().prefs();
  struct Case {
    const char* what;
    int level;
    double seconds;
    double before;  // what the call reports
    bool newBest;
    double after;
  } cases[] = {
      {"the first win of a level sets its best", 3, 61.25, -1, false, 61.25},
      {"a slower race keeps it", 3, 70.0, 61.25, false, 61.25},
      {"the same time is no new best", 3, 61.2504, 61.25, false, 61.25},
      {"a faster race beats it", 3, 58.5, 61.25, true, 58.5},
      {"another level has its own", 4, 80.0, -1, false, 80.0},
      {"a race without a time saves nothing", 5, 0.0, -1, false, -1},
      {"nor does a level of none", 0, 30.0, -1, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool newBest = true;
    EXPECT_DOUBLE_EQ(RaceSession::RecordBestTime(prefs, c.level, c.seconds, newBest), c.before);
    EXPECT_EQ(newBest, c.newBest);
    EXPECT_DOUBLE_EQ(RaceSession::BestTime(prefs, c.level), c.after);
  }
  EXPECT_DOUBLE_EQ(RaceSession::BestTime(prefs, 3), 58.5);  // level 4 did not touch level 3
}

// The win panel shows what this race earned, its place and time and the level's best, plays
// the jingle and the coins, and counts the double coins up with another coin sound.
TEST(WinPanel, ShowsTheRewardPlaceTimeAndANewBestAndSoundsTheWin) {
  WalkRun run({.prefs = {{"Cash", 300}, {"BestTimeMs1", 9 * 60 * 1000}}});
  WinTheRace(run, 6.0);
  size_t before = Played(run).size();
  ASSERT_TRUE(run.Tap("Continue"));
  ASSERT_TRUE(run.Shown("Win"));
  const RaceResult& race = RaceSession::Current();
  EXPECT_TRUE(race.newBest);
  EXPECT_EQ(TextOf(run, "Win Coins"), "+50");  // the reward, not the balance of 350
  EXPECT_EQ(TextOf(run, "Place"), WinSummary::PlaceLabel(race.rank));
  EXPECT_EQ(TextOf(run, "Race Time"), WinSummary::TimeLabel(race.finishTime));
  EXPECT_GT(race.finishTime, 5.0);
  EXPECT_EQ(TextOf(run, "Best Time"), "Best " + WinSummary::TimeLabel(race.finishTime));
  EXPECT_TRUE(run.Shown("New Best"));
  EXPECT_EQ(run.Pref("BestTimeMs1"), static_cast<int>(std::lround(race.finishTime * 1000)));
  EXPECT_EQ(WinJingles(run, before), 1);
  run.Seconds(1.0);
  EXPECT_EQ(Plays(run, "Coin", before), 1);

  ASSERT_TRUE(run.Tap("Double Coins"));
  run.Frames(2);
  EXPECT_EQ(run.Pref("Cash"), 400);
  EXPECT_EQ(TextOf(run, "Win Coins"), "+100");
  EXPECT_EQ(Plays(run, "Coin", before), 2);
}

TEST(WinPanel, ASlowerRaceShowsTheStandingBestWithoutTheBadge) {
  WalkRun run({.prefs = {{"BestTimeMs1", 3210}}});
  WinTheRace(run, 6.0);
  ASSERT_TRUE(run.Tap("Continue"));
  EXPECT_EQ(TextOf(run, "Best Time"), "Best 0:03.21");
  EXPECT_FALSE(run.Shown("New Best"));
  EXPECT_EQ(run.Pref("BestTimeMs1"), 3210);
}

// An ad button with no ad to show tells the player so, grants nothing, and asks again when
// pressed later, when an ad has come in.
TEST(AdButtons, WithoutAnAdAToastSaysSoAndTheButtonWorksLater) {
  struct Case {
    const char* button;
    const char* under;
    std::function<void(WalkRun&)> reach;
    std::function<bool(WalkRun&)> granted;
  } cases[] = {
      {"Double Coins", "Win Card",
       [](WalkRun& run) {
         WinTheRace(run, 3.0);
         run.Tap("Continue");
       },
       [](WalkRun& run) { return run.Pref("Cash") == 100; }},
      {"Watch Ad", "Item Cycle 2", [](WalkRun& run) { run.Tap("Shop Button"); },
       [](WalkRun& run) { return run.Pref("Cycle2_ads", 0) == 1; }},
      {"Sprint Booster", "Gameplay",
       [](WalkRun& run) {
         run.Tap("Tap To Start");
         run.Seconds(4.0);
       },
       [](WalkRun& run) {
         auto events = run.events();
         return std::count(events.begin(), events.end(), "level_1_boost_rvd_received") == 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    WalkRun run;
    c.reach(run);
    fw::ui::Button* button = ButtonUnder(run, c.button, c.under);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->gameObject()->activeInHierarchy());
    run.ads().available = false;
    button->Press();
    run.Frames(1);
    EXPECT_EQ(UIManager::instance->ShownToast(), RewardedAds::kNoVideoMessage);
    EXPECT_FALSE(c.granted(run));
    run.Seconds(3.0);
    EXPECT_EQ(UIManager::instance->ShownToast(), "") << "the toast goes away by itself";
    run.ads().available = true;
    ASSERT_TRUE(button->gameObject()->activeInHierarchy());
    button->Press();
    run.Frames(1);
    EXPECT_TRUE(c.granted(run));
    EXPECT_EQ(UIManager::instance->ShownToast(), "");
  }
}

TEST(AdButtons, WithNoAdsFacadeAtAllTheToastShowsToo) {
  WalkRun run;
  RewardedAds::Set(nullptr);
  run.Tap("Shop Button");
  fw::ui::Button* button = ButtonUnder(run, "Watch Ad", "Item Cycle 2");
  ASSERT_NE(button, nullptr);
  button->Press();
  EXPECT_EQ(UIManager::instance->ShownToast(), RewardedAds::kNoVideoMessage);
  EXPECT_EQ(run.Pref("Cycle2_ads", 0), 0);
}

// Every button of the screens sounds one click when pressed, whatever else it does (the menu's
// whole-screen tap starts the race with its own sound instead).
TEST(ButtonSounds, EveryButtonClicksOnce) {
  WalkRun run;
  // No ad answers: an ad button's click is its own, not the one of the screen its reward opens.
  run.ads().available = false;
  std::vector<std::string> paths;
  auto pathOf = [](fw::GameObject* go) {
    std::string p;
    for (fw::Transform* t = &go->transform(); t; t = t->parent()) p = "/" + t->gameObject()->name + p;
    return p;
  };
  for (fw::ui::Button* b : run.engine().world().FindObjectsOfType<fw::ui::Button>(true))
    if (UnderCanvas(b->gameObject()) && b->gameObject()->name != "Tap To Start") paths.push_back(pathOf(b->gameObject()));
  ASSERT_GT(paths.size(), 40u);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // A press may reload the scene: look the button up again each time.
    fw::ui::Button* button = nullptr;
    for (fw::ui::Button* b : run.engine().world().FindObjectsOfType<fw::ui::Button>(true))
      if (pathOf(b->gameObject()) == path) button = b;
    ASSERT_NE(button, nullptr);
    // Wherever the screens are now, its panel is opened for it, as a player would have it: from
    // the top down, and once more, since a panel opening may switch its own parts.
    std::vector<fw::GameObject*> chain;
    for (fw::Transform* t = &button->transform(); t; t = t->parent()) chain.insert(chain.begin(), t->gameObject());
    for (int pass = 0; pass < 2; ++pass)
      for (fw::GameObject* go : chain) go->SetActive(true);
    run.engine().GetSystem<fw::AudioSystem>()->device().ClearPlayed();
    button->Press();
    EXPECT_EQ(Plays(run, "Click"), 1);
    run.Frames(3);
    // A press that left for another scene (the free-ride park) comes back as its home button would.
    if (run.engine().scenes().activeSceneName() != "Game") {
      run.engine().scenes().LoadScene("Game");
      run.Frames(3);
    }
  }
}

// The park's screen clicks as the race's does: each of its buttons, pressed by a finger, once.
TEST(ButtonSounds, EveryButtonOfTheFreeRideParkClicksOnce) {
  WalkRun run;
  ASSERT_TRUE(run.Tap("Free Ride Button"));
  run.Frames(3);
  ASSERT_EQ(run.engine().scenes().activeSceneName(), "FreeRide");
  for (const char* name : {"Steering Switch", "Steering Switch", "Pause Button", "Resume", "Pause Button", "Home"}) {
    SCOPED_TRACE(name);
    const size_t before = Played(run).size();
    ASSERT_TRUE(run.Tap(name));
    EXPECT_EQ(Plays(run, "Click", before), 1);
  }
  run.Frames(3);
  EXPECT_EQ(run.engine().scenes().activeSceneName(), "Game");
}

// The pedalling loop at full speed sits at least 3 dB under the race music, as they start in a
// race: the clips' own levels through the volumes and mixer groups they play with.
TEST(RaceMix, ThePedallingLoopStaysUnderTheMusic) {
  WalkRun run;
  auto* bot = run.engine().world().CreateObject("Autoplay")->AddComponent<AutoplayRider>();
  bot->tapToStart = false;
  run.Frames(2);
  ASSERT_TRUE(run.Tap("Tap To Start"));
  run.Seconds(8.0);
  fw::AudioSystem* audio = run.engine().GetSystem<fw::AudioSystem>();
  auto rmsDb = [&](const std::string& path, float gain) {
    auto clip = audio->LoadClip(path);
    double sum = 0;
    for (int16_t s : clip->samples()) sum += (s / 32768.0) * (s / 32768.0);
    return 20 * std::log10(std::sqrt(sum / static_cast<double>(clip->samples().size())) * gain);
  };
  const fw::AudioPlayRecord *music = nullptr, *pedal = nullptr;
  for (const auto& r : Played(run)) {
    if (IsClip(r, "GameplayMusic")) music = &r;
    if (IsClip(r, "Pedalling")) pedal = &r;
  }
  ASSERT_TRUE(music && pedal);
  // The loop's volume follows the speed; at the top speed it is the manager's full volume.
  float pedalFull = pedal->gain / pedal->volume * Pemberlin::Essentials::Audio::AudioManager::PedallingVolume(1000);
  double musicDb = rmsDb("Sounds/GameplayMusic", music->gain), pedalDb = rmsDb("Sounds/Pedalling", pedalFull);
  EXPECT_LE(pedalDb, musicDb - 3.0) << "music " << musicDb << " dB, pedalling " << pedalDb << " dB";
}
