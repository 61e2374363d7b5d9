// The consent dialog tells the player the choice can be changed in the settings: the settings'
// privacy button brings the consent form back, and the game goes on as before once it is answered.
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "game/ads/primary/ad_mob_initialization.h"
#include "game/platform/platform_services.h"
#include "game/ads/scripted_ad_sdks.h"
#include "walk_support.h"

using frontend_test::WalkRun;

TEST(PrivacyOptions, TheSettingsPrivacyButtonShowsTheConsentFormAgain) {
  WalkRun run;
  auto sdk = std::make_shared<adtest::ScriptedPrimarySdk>();
  Platform().primaryAds = sdk;
  fw::GameObject* services = run.engine().world().CreateObject("Ad Start-up");
  services->dontDestroyOnLoad = true;
  services->AddComponent<AdMobInitialization>();
  run.Frames(10);
  ASSERT_FALSE(sdk->formShown) << "no consent is asked at start-up when none is required";

  ASSERT_TRUE(run.Tap("Settings Button"));
  run.Frames(20);
  ASSERT_TRUE(run.Tap("Privacy"));
  run.Frames(2);
  EXPECT_TRUE(sdk->formShown);
  EXPECT_EQ(run.engine().time().timeScale, 0.0f) << "the game stands still behind the form";

  sdk->DismissForm();
  run.Frames(2);
  EXPECT_EQ(run.engine().time().timeScale, 1.0f);
  EXPECT_TRUE(run.Shown("Settings"));
}
