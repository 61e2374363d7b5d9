// A player's way through the game scene, by taps on the buttons on screen: the shop, a new
// loadout, a race ridden by the bot, the win reward, double coins and the next level.
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/bike_rig/bicycle_controller.h"
#include "game/bike_rig/procedural_ik_handler.h"
#include "game/bike_rig/rig_loadout.h"
#include "engine/input/input.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/frontend/selection_manager.h"
#include "game/frontend/ui_manager.h"
#include "game/race/game_manager.h"
#include "game/race/player_other_data.h"
#include "game/race/race_session.h"
#include "game/riding/autoplay_rider.h"
#include "walk_support.h"

using frontend_test::WalkOptions;
using frontend_test::WalkRun;

namespace {

std::string TextOf(WalkRun& run, const std::string& name) {
  fw::GameObject* go = run.Find(name);
  auto* t = go ? go->GetComponent<fw::ui::Text>() : nullptr;
  return t ? t->text : "<none>";
}

// Whether a label's text fits across its own box with room at both ends (a quarter of the
// box's height each), so that it never runs into the round ends of its button.
bool FitsAcross(WalkRun& run, const std::string& name) {
  fw::GameObject* go = run.Find(name);
  auto* t = go ? go->GetComponent<fw::ui::Text>() : nullptr;
  auto* box = go ? go->GetComponent<fw::ui::RectTransform>() : nullptr;
  if (!t || !box) return false;
  const fw::ui::UiRect r = box->rect();
  return t->preferredWidth() + 0.5f * r.height() <= r.width();
}

// Rides the race with the bot, which waits for the tap that the walk gives on the menu.
bool RideToWin(WalkRun& run, double limit) {
  bool won = false;
  RaceSession::SetFinishListener([&won](const RaceResult&) { won = true; });
  double end = run.engine().time().time + limit;
  while (!won && run.engine().time().time < end) run.Frames(1);
  RaceSession::SetFinishListener(nullptr);
  return won;
}

void SpawnBot(WalkRun& run) {
  auto* bot = run.engine().world().CreateObject("Autoplay")->AddComponent<AutoplayRider>();
  bot->tapToStart = false;
}

// Two items earned earlier, so there is something to pick.
const std::vector<std::pair<std::string, int>> kEarned = {{"Cycle3", 1}, {"Skin2", 1}};

}  // namespace

TEST(ScriptedWalk, MenuShopRaceWinDoubleCoinsAndTheNextLevel) {
  WalkRun run({.prefs = kEarned});
  ASSERT_TRUE(run.Shown("Main Menu"));
  EXPECT_EQ(TextOf(run, "Level Label"), "Level 1");

  ASSERT_TRUE(run.Tap("Shop Button"));
  run.Frames(20);
  ASSERT_TRUE(run.Shown("Selection Screen"));
  EXPECT_FALSE(run.Shown("Main Menu"));
  ASSERT_TRUE(run.Tap("Item Cycle 3"));
  EXPECT_EQ(run.Pref("SelectedCycle"), 3);
  ASSERT_TRUE(run.Tap("Skins Tab"));
  ASSERT_TRUE(run.Shown("Skin Grid"));
  ASSERT_TRUE(run.Tap("Item Skin 2"));
  EXPECT_EQ(run.Pref("SelectedSkin"), 2);
  ASSERT_TRUE(run.Tap("Back"));
  run.Frames(5);
  ASSERT_TRUE(run.Shown("Main Menu"));
  EXPECT_EQ(SelectionManager::instance->loadedCycle(), 3);

  SpawnBot(run);
  run.Frames(2);
  ASSERT_TRUE(run.Tap("Tap To Start"));
  ASSERT_TRUE(GameManager::instance->gameStart);
  EXPECT_TRUE(run.Shown("Gameplay"));
  EXPECT_FALSE(run.Shown("Main Menu"));
  ASSERT_TRUE(RideToWin(run, 240)) << "the bot did not finish level 1";
  EXPECT_EQ(run.Pref("Level"), 2);
  EXPECT_EQ(run.Pref("Cash"), 50);  // the win pays at once

  run.Seconds(2.0);
  ASSERT_TRUE(run.Shown("Skin Unlock"));
  EXPECT_FALSE(run.Shown("Gameplay"));
  run.Seconds(3.5);  // the bar fills to its third
  EXPECT_EQ(TextOf(run, "Percent"), "33%");
  ASSERT_TRUE(run.Tap("Continue"));
  ASSERT_TRUE(run.Shown("Win"));
  EXPECT_EQ(TextOf(run, "Win Coins"), "+50");  // what the race earned

  // The bot may have asked for the sprint booster's ad on the way: count from here.
  size_t asked = run.ads().requests.size();
  ASSERT_TRUE(run.Tap("Double Coins"));
  EXPECT_EQ(run.ads().requests.size(), asked + 1);
  EXPECT_EQ(run.Pref("Cash"), 100);  // in the store before the next frame
  EXPECT_EQ(TextOf(run, "Win Coins"), "+100");

  ASSERT_TRUE(run.Tap("Continue"));
  run.Frames(3);  // the game scene is loaded again
  ASSERT_TRUE(run.Shown("Main Menu"));
  EXPECT_FALSE(run.Shown("Win"));
  EXPECT_EQ(TextOf(run, "Level Label"), "Level 2");
  EXPECT_EQ(GameManager::instance->loadedLevelNumber(), 2);
  SelectionManager* sm = SelectionManager::instance.Get();
  ASSERT_TRUE(sm && sm->player);
  EXPECT_EQ(sm->loadedCycle(), 3);
  EXPECT_TRUE(sm->player->bikers[1]->activeSelf());  // skin 2 rides
  EXPECT_EQ(run.Pref("Cash"), 100);
  EXPECT_EQ(TextOf(run, "Coins Text"), "100");
  auto events = run.events();
  EXPECT_NE(std::find(events.begin(), events.end(), "level_1_win_nothanks"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "level_1_2x_rvd_received"), events.end());
}

TEST(ScriptedWalk, EscapePausesTheRaceAndClosesPanels) {
  WalkRun run;
  fw::Input* input = run.engine().GetSystem<fw::Input>();
  auto escape = [&] {
    input->Inject(fw::InputEvent::Key(fw::InputEventType::KeyDown, SDL_SCANCODE_ESCAPE));
    run.Frames(1);
    input->Inject(fw::InputEvent::Key(fw::InputEventType::KeyUp, SDL_SCANCODE_ESCAPE));
    run.Frames(1);
  };
  ASSERT_TRUE(run.Tap("Settings Button"));
  ASSERT_TRUE(run.Shown("Settings"));
  escape();
  EXPECT_FALSE(run.Shown("Settings"));
  EXPECT_TRUE(run.Shown("Main Menu"));
  ASSERT_TRUE(run.Tap("Tap To Start"));
  run.Seconds(1);
  escape();
  EXPECT_TRUE(run.Shown("Pause"));
  EXPECT_EQ(run.engine().time().timeScale, 0.0f);
  escape();
  EXPECT_FALSE(run.Shown("Pause"));
  EXPECT_EQ(run.engine().time().timeScale, 1.0f);
  // Losing the window's focus pauses the race too.
  UIManager::instance->OnApplicationFocus(false);
  EXPECT_TRUE(run.Shown("Pause"));
}

// Every device can play without a mouse: Space, Return or a pad's A start the race from the
// menu, Escape / P / the pad's Start pause and resume, and in the pause panel the arrows move
// the focus to a button that Return presses. The arrow keys ride during the race.
TEST(ScriptedWalk, KeysAndPadsStartPauseAndWorkThePanels) {
  struct Case {
    const char* name;
    std::vector<fw::InputEvent> start;  // pressed on the menu
  };
  auto key = [](SDL_Scancode k) {
    return std::vector<fw::InputEvent>{fw::InputEvent::Key(fw::InputEventType::KeyDown, k),
                                       fw::InputEvent::Key(fw::InputEventType::KeyUp, k)};
  };
  auto pad = [](int button) {
    fw::InputEvent added, down, up;
    added.type = fw::InputEventType::PadAdded;
    added.id = 3;
    added.name = "test pad";
    down.type = fw::InputEventType::PadButtonDown;
    down.id = 3;
    down.code = button;
    up = down;
    up.type = fw::InputEventType::PadButtonUp;
    return std::vector<fw::InputEvent>{added, down, up};
  };
  const Case cases[] = {
      {"Space", key(SDL_SCANCODE_SPACE)},
      {"Return", key(SDL_SCANCODE_RETURN)},
      {"pad A", pad(SDL_CONTROLLER_BUTTON_A)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkRun run;
    fw::Input* input = run.engine().GetSystem<fw::Input>();
    auto send = [&](const std::vector<fw::InputEvent>& events) {
      for (const fw::InputEvent& e : events) {
        input->Inject(e);
        run.Frames(1);
      }
    };
    ASSERT_TRUE(run.Shown("Main Menu"));
    send(c.start);
    run.Frames(2);
    ASSERT_TRUE(GameManager::instance->gameStart);
    EXPECT_FALSE(run.Shown("Main Menu"));
    run.Seconds(1);
    send(key(SDL_SCANCODE_P));
    ASSERT_TRUE(run.Shown("Pause"));
    EXPECT_EQ(run.engine().time().timeScale, 0.0f);
    // The pause panel's buttons by keys: the first arrow focuses one, more arrows move it; the
    // walk ends on the button that resumes.
    send(key(SDL_SCANCODE_DOWN));
    fw::ui::EventSystem* events = fw::ui::EventSystem::current();
    ASSERT_TRUE(events && events->focused()) << "no focus in the pause panel";
    for (int i = 0; i < 6 && events->focused() && events->focused()->name != "Resume"; ++i)
      send(key(i < 3 ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_LEFT));
    ASSERT_TRUE(events->focused());
    ASSERT_EQ(events->focused()->name, "Resume");
    send(key(SDL_SCANCODE_RETURN));
    EXPECT_FALSE(run.Shown("Pause"));
    EXPECT_EQ(run.engine().time().timeScale, 1.0f);
    // Racing again: the arrows ride, so the focus is gone.
    send(key(SDL_SCANCODE_LEFT));
    EXPECT_EQ(events->focused(), nullptr);
  }
}

// The tap-to-start card names the controls of the device in use, and follows a change of device.
TEST(ScriptedWalk, TheStartCardNamesTheControlsOfTheDeviceInUse) {
  WalkRun run;
  fw::Input* input = run.engine().GetSystem<fw::Input>();
  ASSERT_TRUE(run.Shown("Main Menu"));
  EXPECT_EQ(TextOf(run, "Hint Text"), "TAP TO START");
  input->Inject(fw::InputEvent::Key(fw::InputEventType::KeyDown, SDL_SCANCODE_LEFT));
  run.Frames(2);
  EXPECT_EQ(TextOf(run, "Hint Text"), "PRESS SPACE");
  EXPECT_EQ(TextOf(run, "Hint Sub"), "hold Space to ride - arrows steer");
  fw::InputEvent added, axis;
  added.type = fw::InputEventType::PadAdded;
  added.id = 4;
  added.name = "test pad";
  axis.type = fw::InputEventType::PadAxis;
  axis.id = 4;
  axis.code = SDL_CONTROLLER_AXIS_LEFTX;
  axis.value = 0.3f;  // a resting stick's drift is not a change of device
  input->Inject(added);
  input->Inject(axis);
  run.Frames(2);
  EXPECT_EQ(TextOf(run, "Hint Text"), "PRESS SPACE");
  axis.value = 0.9f;
  input->Inject(axis);
  run.Frames(2);
  EXPECT_EQ(TextOf(run, "Hint Text"), "PRESS A");
  EXPECT_FALSE(GameManager::instance->gameStart);  // naming the controls starts nothing
}

// The rating prompt is the menu's: it opens there at level 6 only, covers the tap to start, and
// whichever way a race starts at level 6 (a tap after closing it, the bot's start) the race
// runs with the prompt gone, and nothing reopens it before the next menu.
TEST(ScriptedWalk, TheRatingPromptOpensOnTheMenuAtLevelSixAndNeverOverARace) {
  for (int level : {5, 6, 7}) {
    WalkRun run({.prefs = {{"Level", level}}});
    EXPECT_TRUE(run.Shown("Main Menu")) << level;
    EXPECT_EQ(run.Shown("Rate Us"), level == 6) << level;
  }
  struct Case {
    const char* name;
    std::function<void(WalkRun&)> start;
  };
  const Case cases[] = {
      {"close, then tap", [](WalkRun& run) { ASSERT_TRUE(run.Tap("Close")); run.Tap("Tap To Start"); }},
      {"the bot's tap", [](WalkRun& run) { run.engine().world().CreateObject("Autoplay")->AddComponent<AutoplayRider>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkRun run({.prefs = {{"Level", 6}}});
    ASSERT_TRUE(run.Shown("Rate Us"));
    // Under the prompt the tap to start is out of reach, for a finger and for Space.
    run.Tap("Tap To Start");
    fw::Input* input = run.engine().GetSystem<fw::Input>();
    input->Inject(fw::InputEvent::Key(fw::InputEventType::KeyDown, SDL_SCANCODE_SPACE));
    run.Frames(1);
    input->Inject(fw::InputEvent::Key(fw::InputEventType::KeyUp, SDL_SCANCODE_SPACE));
    run.Frames(2);
    ASSERT_FALSE(GameManager::instance->gameStart);
    ASSERT_TRUE(run.Shown("Rate Us"));
    c.start(run);
    for (int i = 0; i < 600 && !GameManager::instance->gameStart; ++i) run.Frames(1);
    ASSERT_TRUE(GameManager::instance->gameStart);
    EXPECT_TRUE(run.Shown("Gameplay"));
    EXPECT_FALSE(run.Shown("Rate Us"));
    UIManager::instance->RateUsPanel(true);  // a late opening, as the prompt's own start would ask
    run.Seconds(1);
    EXPECT_FALSE(run.Shown("Rate Us"));
  }
}

// Screenshots of every screen, for looking at: FW_FRONTEND_SHOTS=<folder> under a display.
TEST(ScriptedWalk, ScreenshotsOfEveryScreen) {
  const char* dir = std::getenv("FW_FRONTEND_SHOTS");
  if (!dir || !std::getenv("DISPLAY")) GTEST_SKIP() << "set FW_FRONTEND_SHOTS and run under a display";
  const char* size = std::getenv("FW_FRONTEND_SHOTS_SIZE");
  int w = 1280, h = 720;
  if (size && std::sscanf(size, "%dx%d", &w, &h) != 2) w = 1280, h = 720;
  std::string tag = std::to_string(w) + "x" + std::to_string(h);
  std::filesystem::create_directories(dir);
  auto shot = [&](WalkRun& run, const std::string& name) {
    run.Frames(45);  // the panel tweens run on real time, so also on the pause panel
    run.Screenshot(std::string(dir) + "/" + tag + "_" + name + ".png");
  };
  // A best time of ten minutes for level 1: the race of the walk beats it.
  auto prefs = kEarned;
  prefs.emplace_back("BestTimeMs1", 600000);
  WalkRun run({.width = w, .height = h, .window = true, .prefs = prefs});
  shot(run, "01_menu");
  run.Tap("Shop Button");
  shot(run, "02_shop_bicycles");
  run.Tap("Item Cycle 2");  // a locked one: previewed
  run.Tap("Skins Tab");
  shot(run, "03_shop_skins");
  run.Tap("Hands Tab");
  shot(run, "04_shop_hands");
  if (std::getenv("FW_FRONTEND_SHOTS_SHOP_ONLY")) return;
  run.Tap("Back");
  run.Tap("Settings Button");
  shot(run, "05_settings");
  run.Tap("Music Switch");
  shot(run, "06_settings_music_off");
  run.Tap("Music Switch");
  run.Tap("Close");
  SpawnBot(run);
  run.Frames(2);
  run.Tap("Tap To Start");
  run.Frames(300);
  shot(run, "07_gameplay");
  run.Tap("Pause Button");
  shot(run, "08_pause");
  run.Tap("Resume");
  // A rendered race is slow on a software rasteriser: the finish is reached by hand here (the
  // headless walk rides it).
  GameManager::instance->FinishLine();
  GameManager::instance->Finish();
  run.Frames(20);
  run.Screenshot(std::string(dir) + "/" + tag + "_09a_confetti.png");
  run.Frames(40);
  run.Screenshot(std::string(dir) + "/" + tag + "_09b_confetti_falling.png");
  UIManager::instance->SkinUnlock();
  run.Frames(200);
  shot(run, "09_skin_unlock");
  run.Tap("Continue");
  shot(run, "10_win");
  run.Tap("Double Coins");
  shot(run, "10b_win_double_coins");
  UIManager* ui = UIManager::instance.Get();
  ui->LoseScreen();
  shot(run, "11_lose");
  ui->ShowNoInternet(true);
  shot(run, "12_no_internet");
  ui->ShowNoInternet(false);
  ui->RateUsPanel(true);
  shot(run, "13_rate_us");
}

TEST(ScriptedWalk, FreeRideFromTheMenuPausesAndGoesHome) {
  WalkRun run;
  ASSERT_TRUE(run.Shown("Main Menu"));
  ASSERT_TRUE(run.Tap("Free Ride Button"));
  run.Frames(3);
  ASSERT_EQ(run.engine().scenes().activeSceneName(), "FreeRide");
  EXPECT_EQ(GameManager::instance.Get(), nullptr) << "no race in the park";
  EXPECT_TRUE(run.Shown("Rig Controls"));
  ASSERT_TRUE(run.Tap("Pause Button"));
  EXPECT_EQ(run.engine().time().timeScale, 0.0f);
  EXPECT_FALSE(run.Shown("Rig Controls"));
  ASSERT_TRUE(run.Tap("Resume"));
  EXPECT_EQ(run.engine().time().timeScale, 1.0f);
  ASSERT_TRUE(run.Tap("Pause Button"));
  ASSERT_TRUE(run.Tap("Home"));
  run.Frames(3);
  EXPECT_EQ(run.engine().scenes().activeSceneName(), "Game");
  EXPECT_EQ(run.engine().time().timeScale, 1.0f) << "home from a paused park unfreezes the menu";
  EXPECT_TRUE(run.Shown("Main Menu"));
}

// On a keyboard the park is ridden with the arrow keys: they must not also walk the keys' focus
// over the screen's buttons, where Return would press one. Escape pauses and resumes, and on
// the pause panel the keys work its buttons.
TEST(ScriptedWalk, InTheParkTheArrowKeysRideAndEscapePauses) {
  WalkRun run;
  ASSERT_TRUE(run.Tap("Free Ride Button"));
  run.Frames(3);
  fw::Input* input = run.engine().GetSystem<fw::Input>();
  auto press = [&](SDL_Scancode key) {
    input->Inject(fw::InputEvent::Key(fw::InputEventType::KeyDown, key));
    run.Frames(1);
    input->Inject(fw::InputEvent::Key(fw::InputEventType::KeyUp, key));
    run.Frames(1);
  };
  fw::ui::EventSystem* events = fw::ui::EventSystem::current();
  ASSERT_NE(events, nullptr);
  for (SDL_Scancode key : {SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN}) press(key);
  EXPECT_EQ(events->focused(), nullptr);
  EXPECT_EQ(run.engine().time().timeScale, 1.0f);
  EXPECT_TRUE(run.Shown("Rig Controls"));
  press(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(run.engine().time().timeScale, 0.0f);
  EXPECT_TRUE(run.Shown("Pause"));
  press(SDL_SCANCODE_DOWN);
  EXPECT_NE(events->focused(), nullptr) << "the pause panel's buttons take the keys";
  press(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(run.engine().time().timeScale, 1.0f);
  EXPECT_FALSE(run.Shown("Pause"));
}

// The steering switch names the way the bicycle steers, and the park keeps the player's choice
// for the next visit.
TEST(ScriptedWalk, TheParkSteeringSwitchSaysHowItSteersAndIsKept) {
  WalkRun run;
  ASSERT_TRUE(run.Tap("Free Ride Button"));
  run.Frames(3);
  EXPECT_EQ(TextOf(run, "Steering Switch Label"), "STEER: BUTTONS");
  EXPECT_TRUE(FitsAcross(run, "Steering Switch Label")) << "the caption stays on its button";
  ASSERT_TRUE(run.Tap("Steering Switch"));
  EXPECT_EQ(TextOf(run, "Steering Switch Label"), "STEER: DRAG");
  EXPECT_TRUE(FitsAcross(run, "Steering Switch Label"));
  ASSERT_TRUE(run.Tap("Pause Button"));
  ASSERT_TRUE(run.Tap("Home"));
  run.Frames(3);
  ASSERT_TRUE(run.Tap("Free Ride Button"));
  run.Frames(3);
  ASSERT_EQ(run.engine().scenes().activeSceneName(), "FreeRide");
  EXPECT_EQ(TextOf(run, "Steering Switch Label"), "STEER: DRAG");
  EXPECT_TRUE(BicycleController::instance->isTouchControl);
  EXPECT_TRUE(run.Shown("Drag Surface"));
  EXPECT_FALSE(run.Shown("Left"));
}

// The park rides the saved loadout: the bicycle's frame, wheels and hand model and the skin's
// rider, all on the one rig the player steers. Choices the game does not have fall back to the
// first bicycle and hand, and to the rig's own rider.
TEST(ScriptedWalk, TheFreeRideRigWearsTheSavedLoadout) {
  struct Case {
    int cycle, skin, hand;
    const char *frame, *material, *wheel, *glove, *rider;
  };
  const Case cases[] = {
      {4, 3, 2, "Models/Frame_4.glb", "Cycle_4", "Models/Wheel_disc.glb", "Models/Gloves_pro.glb", "Rig Rider 3"},
      {2, 6, 4, "Models/Frame_2.glb", "Cycle_2", "Models/Wheel_mag.glb", "Models/Gloves_mitt.glb", "Rig Rider 6"},
      {99, 42, 9, "Models/Frame_1.glb", "Cycle_1", "Models/Wheel_spoke.glb", "Models/Gloves_classic.glb", "Rig Rider 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bicycle " << c.cycle << " skin " << c.skin << " hand " << c.hand);
    WalkOptions options;
    options.prefs = {{"SelectedCycle", c.cycle}, {"SelectedSkin", c.skin}, {"SelectedHand", c.hand}};
    WalkRun run(options);
    ASSERT_TRUE(run.Tap("Free Ride Button"));
    run.Frames(3);
    ASSERT_EQ(run.engine().scenes().activeSceneName(), "FreeRide");
    auto looks = run.engine().world().FindObjectsOfType<RigLoadout>();
    ASSERT_EQ(looks.size(), 1u) << "one rig, no pattern left behind";
    RigLoadout& rig = *looks[0];
    auto renderer = [](const fw::Ref<fw::GameObject>& go) { return go ? go->GetComponent<fw::MeshRenderer>() : nullptr; };
    for (const auto* part : {&rig.frameModel, &rig.drivetrain, &rig.cockpit, &rig.frontWheel, &rig.rearWheel, &rig.handModel})
      ASSERT_NE(renderer(*part), nullptr);
    EXPECT_EQ(renderer(rig.frameModel)->mesh, c.frame);
    for (const auto* part : {&rig.frameModel, &rig.drivetrain, &rig.cockpit, &rig.frontWheel, &rig.rearWheel})
      EXPECT_NE(renderer(*part)->EffectiveMaterial().name.find(c.material), std::string::npos)
          << (*part)->name << " wears " << renderer(*part)->EffectiveMaterial().name;
    EXPECT_EQ(renderer(rig.frontWheel)->mesh, c.wheel);
    EXPECT_EQ(renderer(rig.rearWheel)->mesh, c.wheel);
    EXPECT_EQ(renderer(rig.handModel)->mesh, c.glove);
    fw::Transform& holder = rig.rider->transform();
    ASSERT_EQ(holder.childCount(), 1u);
    fw::GameObject* worn = holder.GetChild(0)->gameObject();
    EXPECT_EQ(worn->name, c.rider);
    // The IK poses the rider that is worn, not the one the prefab came with.
    auto* pose = rig.rider->GetComponent<ProceduralIKHandler>();
    ASSERT_TRUE(pose && pose->hipIKTarget);
    bool under = false;
    for (fw::Transform* t = &pose->hipIKTarget->transform(); t; t = t->parent()) under |= t == &worn->transform();
    EXPECT_TRUE(under);
  }
}
