/*
 * Loads authored levels with chosen bicycles and checks that the ridden bicycle's headlamp is lit
 * exactly when the level has no sun. Each case starts a fresh game run, looks the lamp up through
 * the cycle loader, then reloads the bicycle and checks again.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/light.h"
#include "game/race/game_manager.h"
#include "game/race/level_data.h"
#include "game/race/player_other_data.h"
#include "game/race/pref_keys.h"
#include "game/race/race_test_support.h"
#include "game/riding/cycle_loader.h"
#include "game/riding/head_lamp.h"

using race_test::GameOptions;
using race_test::GameRun;
using race_test::TempAssets;

namespace {

// Inactive children are searched as well, because a lamp that is switched off must still be found.
// A missing loader, bicycle or lamp gives null, which the test reports as a failed assertion.
fw::Light* HeadLampOfRiddenBicycle() {
  CycleLoader* loader = CycleLoader::instance.Get();
  PlayerOtherData* bike = loader ? loader->player.Get() : nullptr;
  HeadLamp* lamp = bike ? bike->gameObject()->GetComponentInChildren<HeadLamp>(true) : nullptr;
  return lamp ? lamp->lamp.Get() : nullptr;
}

// The authored levels and bicycles: the headlamp shines from the first frame on the levels
// without a sun, never on the others, and a bicycle swapped in after the level loaded follows.
TEST(HeadLamp, ShinesOnlyOnLevelsWithoutASun) {
  TempAssets assets;
  assets.LinkReal("Levels");
  assets.LinkReal("Cycles");
  struct Case {
    int level;
    int cycle;
    bool night;
  } cases[] = {{1, 1, false}, {6, 3, true}, {10, 6, true}, {11, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    GameOptions o;
    o.prefs = {{std::string(PrefKeys::Level), c.level}, {std::string(PrefKeys::SelectedCycle), c.cycle}};
    GameRun run(assets.root(), o);
    run.ctx().Frames(1);
    ASSERT_NE(run.gm(), nullptr);
    ASSERT_NE(run.gm()->levelData.Get(), nullptr);
    // Checks the level's own data first, so an edited level isn't mistaken for a lamp fault.
    ASSERT_EQ(run.gm()->levelData->directionalLight, !c.night) << "the level's content changed";
    fw::Light* light = HeadLampOfRiddenBicycle();
    ASSERT_NE(light, nullptr) << "bicycle " << c.cycle << " has no head lamp";
    EXPECT_EQ(light->type, fw::LightType::Spot);
    EXPECT_EQ(light->isActiveAndEnabled(), c.night);

    CycleLoader::instance->LoadPlayer();
    run.ctx().Frames(1);
    // The lamp is looked up anew, since the earlier pointer belongs to the bicycle before the
    // reload.
    light = HeadLampOfRiddenBicycle();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->isActiveAndEnabled(), c.night) << "after the bicycle was reloaded";
  }
}

}  // namespace
