#include <gtest/gtest.h>

#include "engine/prefs/preference_store.h"
#include "game/race/pref_keys.h"
#include "support/test_context.h"

// A fresh installation: every key absent yields the documented starting state.
TEST(PrefKeys, FreshInstallDefaults) {
  fw::testing::TestContext ctx;
  auto& prefs = ctx.engine().prefs();
  EXPECT_EQ(prefs.GetInt(PrefKeys::Level, PrefKeys::LevelDefault), 1);
  EXPECT_EQ(prefs.GetInt(PrefKeys::Cash), 0);
  EXPECT_EQ(prefs.GetInt(PrefKeys::SelectedSkin, PrefKeys::SelectionDefault), 1);
  EXPECT_FALSE(prefs.HasKey(PrefKeys::FirstOpenLogged));
  // The two readers of "WinSkin" disagree on purpose while the key is absent.
  EXPECT_EQ(prefs.GetInt(PrefKeys::WinSkin, PrefKeys::WinSkinDefaultInLoadout), 0);
  EXPECT_EQ(prefs.GetInt(PrefKeys::WinSkin, PrefKeys::WinSkinDefaultInReward), 1);
  EXPECT_EQ(PrefKeys::ItemKey("Skin", 3), "Skin3");
  EXPECT_NE(PrefKeys::ItemAdsKey("Skin", 3), PrefKeys::ItemKey("Skin", 3));
}
