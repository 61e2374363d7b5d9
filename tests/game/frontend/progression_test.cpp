// Unlockable items, the loadout, coins and the win reward, with a scripted rewarded-ad facade.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "frontend_test_support.h"
#include "game/frontend/item_unlock.h"
#include "game/frontend/selection_manager.h"
#include "game/frontend/shop_manager.h"
#include "game/frontend/win_item_reward.h"
#include "game/race/game_manager.h"
#include "game/race/player_other_data.h"

using frontend_test::FrontendRun;
using json = nlohmann::json;

namespace {

// The id and the name are the same, so other entries can refer to the object by id and a test can
// find it through Obj by name.
json TextObj(const std::string& id) {
  return {{"id", id}, {"name", id}, {"components", {{{"type", "Text"}}}}};
}

// One item button of a kind, with its counter and label texts, flat in the file.
void AddItem(json& objects, const std::string& id, const std::string& kind, int index, int totalAds,
             const std::string& prefix) {
  objects.push_back(TextObj(id + "_ads"));
  objects.push_back(TextObj(id + "_label"));
  objects.push_back({{"id", id + "_frame"}, {"name", id + "_frame"}, {"components", {{{"type", "Image"}}}}});
  // The three objects above are wired in by id. The kind serves as a JSON key, so passing "isSkin"
  // sets the field isSkin to true.
  objects.push_back({{"id", id},
                     {"name", id},
                     {"components",
                      {{{"type", "ItemUnlock"},
                        {"Index", index},
                        {"Prefskey", prefix},
                        {"TotalAds", totalAds},
                        {"adsText", id + "_ads"},
                        {"selectText", id + "_label"},
                        {"itemBtn", id + "_frame"},
                        {kind, true}}}}});
}

// A selection screen: three skins, three bicycles, two hands; skin 1, bicycle 1 and hand 1 free.
json SelectionScene(int skinAds = 3, int cycleAds = 2) {
  json objects = json::array();
  std::vector<std::string> skins, cycles, hands;
  for (int i = 1; i <= 3; ++i) {
    AddItem(objects, "skin" + std::to_string(i), "isSkin", i, i == 1 ? -1 : skinAds, "Skin");
    skins.push_back("skin" + std::to_string(i));
    AddItem(objects, "cycle" + std::to_string(i), "isCycle", i, i == 1 ? -1 : cycleAds, "Cycle");
    cycles.push_back("cycle" + std::to_string(i));
  }
  for (int i = 1; i <= 2; ++i) {
    AddItem(objects, "hand" + std::to_string(i), "isHand", i, i == 1 ? -1 : 1, "Hand");
    hands.push_back("hand" + std::to_string(i));
  }
  objects.push_back({{"id", "skinImage"}, {"name", "skinImage"}, {"components", {{{"type", "Image"}}}}});
  objects.push_back({{"id", "cycleImage"}, {"name", "cycleImage"}, {"components", {{{"type", "Image"}}}}});
  json three = {"UI/bicycle", "UI/star", "UI/coin"};
  json skinPictures = {"UI/skin1", "UI/skin2", "UI/skin3"};
  json cyclePictures = {"UI/cycle1", "UI/cycle2", "UI/cycle3"};
  objects.push_back({{"name", "Selection"},
                     {"components",
                      {{{"type", "SelectionManager"},
                        {"skins", skins},
                        {"cycles", cycles},
                        {"Hands", hands},
                        {"ItemUnlock", "skin1"},
                        {"skinImage", "skinImage"},
                        {"cycleImage", "cycleImage"},
                        {"filledSkins", skinPictures},
                        {"outlinedSkins", three},
                        {"filledCycles", cyclePictures},
                        {"outlinedCycles", three},
                        {"filledHands", {"UI/bicycle", "UI/star"}},
                        {"selectedSprite", "UI/check"},
                        {"normalSprite", "UI/button"}}}}});
  objects.push_back(TextObj("coins"));
  objects.push_back(
      {{"name", "Shop"}, {"components", {{{"type", "ShopManager"}, {"coinsText", {"coins"}}, {"wincCoins", 50}}}}});
  return {{"objects", objects}};
}

// The object must be loaded and carry a Text, because Get returns null otherwise and the result is
// dereferenced unchecked.
std::string TextOf(FrontendRun& run, const std::string& name) { return run.Get<fw::ui::Text>(name)->text; }

}  // namespace

TEST(ItemUnlock, AdCountersUnlockAtTheTotalAndSelectTheItem) {
  struct Case {
    const char* item;
    int totalAds;
    int grants;
    std::string counter;
    bool unlocked;
  } cases[] = {
      {"skin2", 1, 1, "1/1", true},
      {"skin2", 3, 1, "1/3", false},
      {"skin2", 3, 2, "2/3", false},
      {"skin2", 3, 3, "3/3", true},
  };
  for (const Case& c : cases) {
    // A new run for each case also resets the static flags of GameManager, so the checks see only
    // the grants made below.
    FrontendRun run;
    run.Load(SelectionScene(c.totalAds));
    run.ctx().Frame();
    auto* item = run.Get<ItemUnlock>(c.item);
    EXPECT_EQ(TextOf(run, std::string(c.item) + "_ads"), "0/" + std::to_string(c.totalAds));
    for (int i = 0; i < c.grants; ++i) {
      // Each call adds one request and answered requests stay in the list, so the request of round
      // i has index i.
      item->AdWatched();
      run.ads().Grant(i);
    }
    // With a total of 3, two grants read "2/3" and leave the skin locked; the third reads "3/3",
    // stores Skin2 = 1 and makes SelectedSkin 2.
    EXPECT_EQ(TextOf(run, std::string(c.item) + "_ads"), c.counter) << c.totalAds << " " << c.grants;
    EXPECT_EQ(item->Unlocked(), c.unlocked);
    EXPECT_EQ(run.Pref("Skin2", 0), c.unlocked ? 1 : 0);
    EXPECT_EQ(run.Pref("SelectedSkin", 1), c.unlocked ? 2 : 1);  // an unlocked item becomes the choice
    EXPECT_EQ(GameManager::showunlockdata(), c.unlocked);
    // This holds for the cases still locked too: one granted ad sets it, whether or not it
    // completes the total.
    EXPECT_TRUE(GameManager::rewardedWatched);
    EXPECT_EQ(run.Count("Skin2_rvd_click"), c.grants);
    EXPECT_EQ(run.Count("Skin2_rvd_received"), c.grants);
  }
}

TEST(ItemUnlock, AFreeItemNeverShowsACounterAndACountPastTheTotalReadsUnlocked) {
  // Seven ads against a total of 3: the item must count as unlocked at or above the total, not
  // only when the two are equal.
  FrontendRun run({{"Skin3_ads", 7}});
  run.Load(SelectionScene(3));
  run.ctx().Frame();
  EXPECT_TRUE(run.Get<ItemUnlock>("skin1")->Unlocked());
  EXPECT_EQ(TextOf(run, "skin1_ads"), "");
  EXPECT_TRUE(run.Get<ItemUnlock>("skin3")->Unlocked());
  EXPECT_EQ(run.Pref("Skin3", 0), 0);  // the stored flag is left as it was
}

TEST(ItemUnlock, ARewardIsGrantedOnlyInItsCallbackOnceAndAlsoAfterTheButtonIsGone) {
  struct Case {
    const char* what;
    std::function<void(FrontendRun&)> answer;
    int count;
  };
  // Each answer is applied to one pending request for an item that needs a single ad, so the count
  // is at once the number of ads stored and the value of the unlock flag.
  std::vector<Case> cases = {
      {"failed", [](FrontendRun& r) { r.ads().Fail(); }, 0},
      {"never answered", [](FrontendRun&) {}, 0},
      {"reported twice", [](FrontendRun& r) { r.ads().Grant(); r.ads().GrantAgain(); }, 1},
      {"late, after the scene went",
       [](FrontendRun& r) {
         // Destroys the buttons while the request is pending, and the frame after it lets the
         // removal finish. The grant then has to work without the item that asked for it.
         for (auto* item : r.engine().world().FindObjectsOfType<ItemUnlock>()) r.engine().world().Destroy(item->gameObject());
         r.ctx().Frame();
         r.ads().Grant();
       },
       1},
  };
  for (const Case& c : cases) {
    FrontendRun run;
    run.Load(SelectionScene(1));
    run.ctx().Frame();
    run.Get<ItemUnlock>("skin3")->AdWatched();
    c.answer(run);
    EXPECT_EQ(run.Pref("Skin3_ads", 0), c.count) << c.what;
    EXPECT_EQ(run.Pref("Skin3", 0), c.count) << c.what;  // one ad unlocks
    // The failure event belongs to a reported failure only; a request left unanswered logs
    // nothing.
    EXPECT_EQ(run.Count("Skin3_rvd_failed"), std::string(c.what) == "failed" ? 1 : 0) << c.what;
  }
}

// The button's frame picture is bound in scenes, with the sprite as the binding's argument.
TEST(ItemUnlock, ASceneBindingAppliesTheFramePictureAndABadArgumentChangesNothing) {
  FrontendRun run;
  json scene = SelectionScene();
  scene["objects"].push_back({{"name", "Binder"},
                              {"components",
                               {{{"type", "Button"},
                                 {"onClick",
                                  {{{"target", "skin2"}, {"component", "ItemUnlock"}, {"method", "ApplyImage"}, {"argument", "UI/star"}},
                                   {{"target", "skin3"}, {"component", "ItemUnlock"}, {"method", "ApplyImage"}, {"argument", 7}}}}}}}});
  run.Load(scene);
  run.ctx().Frame();
  auto frame = [&](const std::string& id) { return run.Get<ItemUnlock>(id)->itemBtn->sprite.path(); };
  std::string before = frame("skin3");
  run.Get<fw::ui::Button>("Binder")->Press();
  EXPECT_EQ(frame("skin2"), "UI/star");
  EXPECT_EQ(frame("skin3"), before);
}

TEST(ShopManager, WinsAndDoubleCoinsPayIntoTheStoreAtOnce) {
  // The stored level is already one past the level just won, which is why the events below name
  // level 3.
  FrontendRun run({{"Level", 4}});
  run.Load(SelectionScene());
  run.ctx().Frame();
  auto* shop = ShopManager::instance.Get();
  EXPECT_EQ(TextOf(run, "coins"), "0");
  shop->WinCoins();
  EXPECT_EQ(run.Pref("Cash"), 50);
  EXPECT_EQ(TextOf(run, "coins"), "50");
  // Both requests are open at the same time, as 0 and 1, and each may pay once. The win and the
  // two grants make 50 + 50 + 50 = 150, with the duplicate report of request 0 ignored.
  shop->DoubleCoins();
  shop->DoubleCoins();
  run.ads().Grant(0);
  run.ads().GrantAgain(0);  // a duplicate report pays nothing more
  run.ads().Grant(1);
  EXPECT_EQ(run.Pref("Cash"), 150);  // three payments for this win
  EXPECT_EQ(TextOf(run, "coins"), "150");
  EXPECT_EQ(run.Count("level_3_2x_rvd_click"), 2);
  EXPECT_EQ(run.Count("level_3_2x_rvd_received"), 2);
  shop->DoubleCoins();
  // The shop goes while request 2 is pending, so the payment must not depend on the component: 150
  // + 50 = 200 in the store.
  run.engine().world().Destroy(shop->gameObject());
  run.ctx().Frame();
  run.ads().Grant(2);  // the win screen is gone: the coins still reach the store
  EXPECT_EQ(run.Pref("Cash"), 200);
}

TEST(ShopManager, ABadStoredBalanceIsNeverShownBelowZero) {
  FrontendRun run({{"Cash", -40}});
  run.Load(SelectionScene());
  run.ctx().Frame();
  EXPECT_EQ(TextOf(run, "coins"), "0");
  ShopManager::instance->WinCoins();
  // The bad balance counts as 0 before the payment, so the result is 50 and not -40 + 50 = 10.
  EXPECT_EQ(run.Pref("Cash"), 50);
  EXPECT_TRUE(run.ctx().log().Contains("\"Cash\" was -40"));
}

TEST(WinItemReward, TheBarFillsInThirdsAndCompletesEveryThirdLevel) {
  struct Case {
    // The expected progress is the number of won levels modulo 3, in thirds: saved level 3 means
    // two wins and 2/3, and saved level 4 means three wins and 0 again. A saved level of 0 wraps
    // round to 2/3 instead of going negative.
    int savedLevel;  // already raised past the won level
    float progress;
    const char* label;
  } cases[] = {{2, 1 / 3.0f, "33%"}, {3, 2 / 3.0f, "67%"}, {4, 0.0f, "00%"}, {5, 1 / 3.0f, "33%"}, {0, 2 / 3.0f, "67%"}};
  for (auto c : cases) {
    EXPECT_FLOAT_EQ(WinItemReward::ProgressFor(c.savedLevel), c.progress) << c.savedLevel;
    EXPECT_EQ(WinItemReward::ProgressLabel(c.progress), c.label);
  }
  // Checked apart from the table, since no saved level there gives 1: a multiple of three wins
  // yields 0, and a completed item shows the full label.
  EXPECT_EQ(WinItemReward::ProgressLabel(1.0f), "100%");
}

// The percent is read off the bar as it fills: 00% through the delay, the bar's own share while
// it moves, and the won third only once the bar stands there.
TEST(WinItemReward, ThePercentFollowsTheBarAsItFills) {
  FrontendRun run({{"Level", 3}});
  json doc = SelectionScene();
  doc["objects"].push_back(TextObj("percent"));
  doc["objects"].push_back({{"id", "bar"}, {"name", "bar"}, {"components", {{{"type", "Image"}, {"fillAmount", 0}}}}});
  doc["objects"].push_back({{"name", "Reward"},
                            {"active", false},
                            {"components", {{{"type", "WinItemReward"}, {"progressText", "percent"}, {"itemProgressFill", "bar"}}}}});
  run.Load(doc);
  run.ctx().Frame();
  auto* bar = run.Get<fw::ui::Image>("bar");
  run.Obj("Reward")->SetActive(true);
  EXPECT_EQ(TextOf(run, "percent"), "00%");
  bool sawBetween = false;
  for (int frame = 0; frame < 4 * 60; ++frame) {
    run.ctx().Frame();
    ASSERT_EQ(TextOf(run, "percent"), WinItemReward::ProgressLabel(bar->fillAmount)) << "frame " << frame;
    sawBetween = sawBetween || (bar->fillAmount > 0.1f && bar->fillAmount < 0.55f);
  }
  EXPECT_TRUE(sawBetween);
  EXPECT_FLOAT_EQ(bar->fillAmount, 2 / 3.0f);
  EXPECT_EQ(TextOf(run, "percent"), "67%");
}

TEST(WinItemReward, TheCompletedItemIsGrantedOnceAndTheNextOneDrawn) {
  FrontendRun run({{"Level", 4}});
  json doc = SelectionScene();
  doc["objects"].push_back({{"id", "locked"}, {"name", "locked"}});
  doc["objects"].push_back({{"id", "unlocked"}, {"name", "unlocked"}, {"active", false}});
  doc["objects"].push_back(TextObj("percent"));
  doc["objects"].push_back({{"name", "Reward"},
                            {"active", false},
                            {"components",
                             {{{"type", "WinItemReward"},
                               {"progressText", "percent"},
                               {"lockedObjects", "locked"},
                               {"unLockedObjects", "unlocked"}}}}});
  run.Load(doc);
  run.ctx().Frame();
  // Fresh install: the first win reward is a bicycle, drawn among the locked ones.
  EXPECT_EQ(run.Pref("WinItemComplete"), 0);
  // The index counts from 0 and position 0 is the free bicycle, so only 1 and 2 can be drawn. They
  // stand for Cycle2 and Cycle3, hence the + 1 in the key below.
  int drawn = run.Pref("WinItemIndex");
  EXPECT_TRUE(drawn == 1 || drawn == 2) << drawn;
  // Activating the reward object shows the completed state: full label, unlocked picture on and
  // locked picture off.
  run.Obj("Reward")->SetActive(true);
  EXPECT_EQ(TextOf(run, "percent"), "100%");
  EXPECT_TRUE(run.Obj("unlocked")->activeSelf());
  EXPECT_FALSE(run.Obj("locked")->activeSelf());
  auto* reward = run.Get<WinItemReward>("Reward");
  reward->GetReward();
  reward->GetReward();  // asked twice before either ad answered
  // The first grant unlocks the drawn bicycle and draws the next one. The second must not be
  // applied to that new draw, so it ends in the log line checked last.
  run.ads().Grant(0);
  run.ads().Grant(1);
  std::string key = "Cycle" + std::to_string(drawn + 1);
  EXPECT_EQ(run.Pref(key, 0), 1);
  EXPECT_EQ(run.Pref("SelectedCycle"), drawn + 1);
  EXPECT_EQ(run.Pref("WinSkin"), 0);  // flipped from its reward default (skin) to bicycle
  EXPECT_EQ(run.Pref("WinItemComplete"), 0);  // and the next one already drawn
  int next = run.Pref("WinItemIndex");
  // The drawn bicycle is now owned and the draw takes locked ones only. After a first draw of 1,
  // Cycle2 is owned and index 1 cannot come up again.
  EXPECT_NE(next, drawn);
  EXPECT_EQ(run.Pref("Cycle" + std::to_string(next + 1), 0), 0);  // the second ad granted no other item
  EXPECT_TRUE(GameManager::showunlockdata());
  EXPECT_TRUE(run.ctx().log().Contains("already granted"));
}

TEST(WinItemReward, ARewardArrivingAfterAReloadIsGrantedIntoTheSavedState) {
  // These values describe a reward that is already drawn: WinSkin 1 selects a skin, and index 2,
  // counted from 0, is Skin3.
  FrontendRun run({{"Level", 4}, {"WinItemComplete", 0}, {"WinItemIndex", 2}, {"WinSkin", 1}});
  json doc = SelectionScene();
  // No texts or pictures are wired and the object stays inactive, so the grant has to work from
  // the stored values alone.
  doc["objects"].push_back({{"name", "Reward"}, {"active", false}, {"components", {{{"type", "WinItemReward"}}}}});
  run.Load(doc);
  run.ctx().Frame();
  run.Get<WinItemReward>("Reward")->GetReward();
  // With the selection manager gone nothing can draw the next item, so WinItemComplete stays at 1
  // after the grant, unlike in the test above where it returns to 0.
  for (auto* root : run.engine().world().FindObjectsOfType<SelectionManager>()) run.engine().world().Destroy(root->gameObject());
  run.ctx().Frame();
  run.ads().Grant();
  EXPECT_EQ(run.Pref("Skin3", 0), 1);
  EXPECT_EQ(run.Pref("SelectedSkin"), 3);
  EXPECT_EQ(run.Pref("WinSkin"), 0);
  EXPECT_EQ(run.Pref("WinItemComplete"), 1);  // the next scene draws the next one
}

// What the completed panel offers is what an ad grants: the item drawn, of the kind drawn, and
// only while it can still be granted. With nothing left to win the panel shows no item and
// asks for no ad.
TEST(WinItemReward, TheAdIsAskedOnlyForTheItemShownAndGrantsExactlyThatOne) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> prefs;
    const char* grantedKey;  // the item the ad grants, "" for nothing to win
    std::vector<std::string> pictures;  // what the panel may show for it
  };
  const Case cases[] = {
      // The draw reads a fresh install as a bicycle turn; the grant must too, even when the
      // skin at the bicycle's place in its own list is owned.
      {"fresh install, skins 2 and 3 bought",
       {{"Skin2", 1}, {"Skin3", 1}},
       "Cycle",
       {"UI/cycle2", "UI/cycle3"}},
      // No bicycle left: the turn goes to the skins (the first locked skin is never drawn).
      {"bicycle turn, every bicycle owned", {{"WinSkin", 0}, {"Cycle2", 1}, {"Cycle3", 1}}, "Skin3", {"UI/skin3"}},
      // The drawn bicycle was bought with ads since: the panel offers the other locked one.
      {"drawn bicycle bought since",
       {{"WinItemComplete", 0}, {"WinSkin", 0}, {"WinItemIndex", 2}, {"Cycle3", 1}},
       "Cycle2",
       {"UI/cycle2"}},
      // After a skin was granted the turn flipped to bicycles, all owned, and the one locked
      // skin cannot be drawn: the old index must not stand for an owned bicycle.
      {"nothing left to win",
       {{"WinItemComplete", 1}, {"WinSkin", 0}, {"WinItemIndex", 2}, {"Cycle2", 1}, {"Cycle3", 1}, {"Skin3", 1}},
       "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto prefs = c.prefs;
    prefs.push_back({"Level", 4});  // the third level was just won: the item is complete
    FrontendRun run(prefs);
    json doc = SelectionScene();
    for (const char* id : {"fill", "outline"})
      doc["objects"].push_back({{"id", id}, {"name", id}, {"components", {{{"type", "Image"}}}}});
    doc["objects"].push_back({{"id", "locked"}, {"name", "locked"}});
    doc["objects"].push_back({{"id", "unlocked"}, {"name", "unlocked"}, {"active", false}});
    doc["objects"].push_back({{"name", "Reward"},
                              {"active", false},
                              {"components",
                               {{{"type", "WinItemReward"},
                                 {"itemFill", "fill"},
                                 {"itemOutlinedImage", "outline"},
                                 {"lockedObjects", "locked"},
                                 {"unLockedObjects", "unlocked"}}}}});
    run.Load(doc);
    run.ctx().Frame();
    run.Obj("Reward")->SetActive(true);
    auto* fill = run.Get<fw::ui::Image>("fill");
    const bool somethingToWin = *c.grantedKey != 0;
    EXPECT_EQ(fill->enabled(), somethingToWin);
    EXPECT_EQ(run.Get<fw::ui::Image>("outline")->enabled(), somethingToWin);
    EXPECT_EQ(run.Obj("unlocked")->activeSelf(), somethingToWin) << "the take-it control";
    if (somethingToWin) {
      EXPECT_NE(std::find(c.pictures.begin(), c.pictures.end(), fill->sprite.path()), c.pictures.end())
          << fill->sprite.path();
    }

    run.Get<WinItemReward>("Reward")->GetReward();
    ASSERT_EQ(run.ads().requests.size(), somethingToWin ? 1u : 0u);
    if (!somethingToWin) continue;
    // The shown picture names the item: "UI/cycle2" stands for "Cycle2".
    std::string shown = fill->sprite.path().substr(3);
    std::string key = std::string(1, static_cast<char>(std::toupper(shown[0]))) + shown.substr(1);
    EXPECT_EQ(key.rfind(c.grantedKey, 0), 0u) << key;
    EXPECT_EQ(run.Pref(key, 0), 0);
    run.ads().Grant();
    EXPECT_EQ(run.Pref(key, 0), 1) << "the ad was watched for " << key;
    bool skin = key.rfind("Skin", 0) == 0;
    EXPECT_EQ(run.Pref(skin ? "SelectedSkin" : "SelectedCycle"), key.back() - '0');
    EXPECT_FALSE(run.ctx().log().Contains("already granted"));
  }
}

TEST(SelectionManager, StoredIndicesPastTheArraysShowAndRideTheFirstItem) {
  // The scene has three skins, three bicycles and two hands, so all three indices are out of
  // range.
  FrontendRun run({{"SelectedSkin", 42}, {"SelectedCycle", 77}, {"SelectedHand", 9}});
  run.Load(SelectionScene());
  run.ctx().Frame();
  auto* sm = SelectionManager::instance.Get();
  // A fatal check, because the player is dereferenced below.
  ASSERT_TRUE(sm->player);
  EXPECT_EQ(sm->loadedCycle(), 1);
  // The stored number is tried as an asset name first; the miss is logged and bicycle 1 takes its
  // place.
  EXPECT_TRUE(run.ctx().log().Contains("Cycles/Bmx77"));
  PlayerOtherData* bike = sm->player.Get();
  EXPECT_TRUE(bike->bikers[0]->activeSelf());
  EXPECT_TRUE(bike->Hands[0]->activeSelf());
  EXPECT_EQ(run.Pref("SelectedSkin"), 42);  // kept until the player chooses again
  EXPECT_EQ(run.Pref("SelectedCycle"), 77);
  EXPECT_EQ(run.Pref("SelectedHand"), 9);
}

TEST(SelectionManager, ALockedBicycleIsPreviewedAndBackReturnsTheSavedOne) {
  FrontendRun run;
  run.Load(SelectionScene());
  run.ctx().Frame();
  auto* sm = SelectionManager::instance.Get();
  // This bicycle still needs two ads, so selecting it swaps the model in the scene without storing
  // the choice.
  run.Get<ItemUnlock>("cycle3")->Select();
  EXPECT_EQ(sm->loadedCycle(), 3);
  EXPECT_EQ(run.Pref("SelectedCycle"), 1);  // the saved choice stays
  run.Get<ItemUnlock>("skin2")->Select();  // a locked skin on the previewed bicycle
  sm->Back();
  // Back undoes both previews from the stored values: bicycle 1 returns with the first rider on
  // and the previewed second one off.
  EXPECT_EQ(sm->loadedCycle(), 1);
  EXPECT_TRUE(sm->player->bikers[0]->activeSelf());
  EXPECT_FALSE(sm->player->bikers[1]->activeSelf());
  // Exactly one bicycle is in the scene after all the loads.
  run.ctx().Frame();
  // The frame before this lets the bicycles replaced by earlier loads disappear, so that they are
  // not counted.
  EXPECT_EQ(run.engine().world().FindObjectsOfType<PlayerOtherData>().size(), 1u);
}

TEST(SelectionManager, AMissingBicycleAssetIsSkippedWithALogLine) {
  FrontendRun run;
  run.Load(SelectionScene());
  run.ctx().Frame();
  auto* sm = SelectionManager::instance.Get();
  // Changed after the first frame, so a bicycle was already loaded with the normal prefix. From
  // here on the first bicycle cannot serve as a substitute either, and the player must end up
  // empty instead of keeping the old one.
  sm->cyclePrefix = "Cycles/Nope";
  sm->LoadPlayer(2, 1, 1);
  EXPECT_FALSE(sm->player);
  EXPECT_TRUE(run.ctx().log().Contains("Cycles/Nope2"));
  EXPECT_TRUE(run.ctx().log().Contains("no bicycle could be loaded"));
}
