/*
 * These tests load small JSON levels on phones of a chosen memory size and saved level, then count
 * what the density managers leave in place. The phone and the level preference have to be set
 * before the load, because the managers act on them while the level comes up. Environment objects
 * are only switched off, companions are destroyed and dropped from their list, and the optimizer
 * removes the object it sits on.
 */
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/device/device_fixture.h"
#include "engine/prefs/preference_store.h"
#include "game/performance/low_spec_companion_manager.h"
#include "game/performance/low_spec_environment_manager.h"
#include "game/performance/optimizer.h"
#include "game/race/pref_keys.h"

namespace {

using nlohmann::json;

// A context running as a phone of memoryMB with a saved level.
void AsPhone(fw::testing::TestContext& ctx, int memoryMB, int level) {
  json phone = fw::testing::FixturePhone();
  // The total is written in both places that describe it, so the phone gives one answer whichever
  // of them is read.
  phone["systemMemoryMB"] = memoryMB;
  phone["android"]["memoryInfo"]["totalMemMB"] = memoryMB;
  phone["android"]["memoryInfo"]["availMemMB"] = memoryMB / 2;
  fw::testing::AddPhone(ctx, phone);
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_TRUE(ctx.engine().prefs().SetInt(PrefKeys::Level, level));
}

// A level document: a manager of `type` whose `field` lists `count` objects named <prefix>0...
json ListDoc(const std::string& type, const std::vector<std::pair<std::string, int>>& lists) {
  json objects = json::array();
  json manager = {{"type", type}};
  for (auto& [field, count] : lists) {
    // Field, id and name share one stem: {"Trees", 2} creates Trees0 and Trees1 and sets the
    // manager's Trees to those two ids.
    json ids = json::array();
    for (int i = 0; i < count; ++i) {
      std::string id = field + std::to_string(i);
      objects.push_back({{"id", id}, {"name", id}});
      ids.push_back(id);
    }
    manager[field] = ids;
  }
  // json::array keeps the single manager as a one-element list, the shape a components field has.
  objects.push_back({{"name", "Manager"}, {"components", json::array({manager})}});
  return {{"objects", objects}};
}

// The loaded roots named <prefix>0... in order (World::Find sees only active objects).
std::vector<fw::Ref<fw::GameObject>> Named(const std::vector<fw::GameObject*>& roots, const std::string& prefix, int count) {
  // The slots are references rather than plain pointers, so a caller can ask after a frame whether
  // an object still exists. A name that is not found leaves its slot empty.
  std::vector<fw::Ref<fw::GameObject>> out(count);
  for (fw::GameObject* go : roots)
    for (int i = 0; i < count; ++i)
      if (go->name == prefix + std::to_string(i)) out[i] = go;
  return out;
}

// Shares that end in a half round to the even neighbour: 2.5 gives 2 but 3.5 gives 4. At 3073 MB,
// one above the limit, nothing is hidden.
TEST(LowSpecEnvironmentManager, ShowsTheFirstShareOfTreesAndProps) {
  struct Case {
    int memoryMB, level, trees, props;
    int treesShown, propsShown;
  } cases[] = {
      {3072, 1, 10, 6, 1, 2},   // 10 % of 10; 25 % of 6 = 1.5 -> 2
      {3072, 2, 10, 10, 1, 2},  // 25 % of 10 = 2.5 -> 2
      {3072, 3, 10, 6, 2, 3},   // 25 % of 10 = 2.5 -> 2; 50 % of 6
      {3072, 3, 14, 7, 4, 4},   // 3.5 -> 4; 3.5 -> 4
      {3073, 1, 10, 6, 10, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.memoryMB << " MB, level " << c.level);
    fw::testing::TestContext ctx;
    AsPhone(ctx, c.memoryMB, c.level);
    auto loaded = ctx.Load(ListDoc("LowSpecEnvironmentManager", {{"Trees", c.trees}, {"Props", c.props}}));
    ASSERT_TRUE(loaded) << loaded.error();
    ctx.Frame();
    auto trees = Named(loaded.value(), "Trees", c.trees);
    auto props = Named(loaded.value(), "Props", c.props);
    // The shown ones must be the first in list order, not just the right number of them: with 2
    // shown, trees 0 and 1 are active and 2 to 9 are not.
    for (int i = 0; i < c.trees; ++i) EXPECT_EQ(trees[i]->activeSelf(), i < c.treesShown) << "tree " << i;
    for (int i = 0; i < c.props; ++i) EXPECT_EQ(props[i]->activeSelf(), i < c.propsShown) << "prop " << i;
  }
}

TEST(LowSpecCompanionManager, KeepsAShareAndDestroysTheRest) {
  struct Case {
    int memoryMB, level, companions, kept;
  } cases[] = {
      {4096, 1, 10, 5}, {3072, 1, 10, 3}, {3072, 2, 10, 3}, {3072, 3, 10, 5}, {4096, 5, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.memoryMB << " MB, level " << c.level << ", " << c.companions);
    fw::testing::TestContext ctx;
    AsPhone(ctx, c.memoryMB, c.level);
    auto loaded = ctx.Load(ListDoc("LowSpecCompanionManager", {{"companions", c.companions}}));
    ASSERT_TRUE(loaded) << loaded.error();
    // The references are taken before the frame, while they can still be matched by name, and tell
    // afterwards which companions were destroyed.
    auto fans = Named(loaded.value(), "companions", c.companions);
    ctx.Frame();
    int alive = 0;
    for (auto& fan : fans) alive += fan.IsValid();
    EXPECT_EQ(alive, c.kept);
    auto* manager = ctx.world().Find("Manager")->GetComponent<LowSpecCompanionManager>();
    EXPECT_EQ(manager->companions.size(), static_cast<size_t>(c.kept));
    // The list must hold survivors only, since an entry for a destroyed companion would make the
    // size right but the reference invalid.
    for (auto& kept : manager->companions) EXPECT_TRUE(kept.IsValid());
  }
}

// Every companion stands the same chance of staying, and a seed always keeps the same ones.
TEST(LowSpecCompanionManager, TheShuffleIsUniformAndSeeded) {
  // Each run keeps 5 of 10, so a companion should stay in about 200 of the 400 runs, and counts
  // from 131 to 269 pass.
  constexpr int kRuns = 400, kCount = 10;
  int keptTimes[kCount] = {};
  std::vector<std::string> firstRun;
  for (int run = 0; run < kRuns; ++run) {
    fw::testing::TestContext ctx;
    AsPhone(ctx, 4096, 1);
    // Seeds run from 1 to 200 and then repeat, so run 200 has the seed of run 0 and must keep the
    // same names. Seeding comes before the load because the draw happens during it.
    ctx.engine().effectsRandom().Seed(static_cast<uint64_t>(run % 200) + 1);
    ASSERT_TRUE(ctx.Load(ListDoc("LowSpecCompanionManager", {{"companions", kCount}})));
    // No frame runs before the list is read: the manager has already cut it when Load returns.
    auto* manager = ctx.world().Find("Manager")->GetComponent<LowSpecCompanionManager>();
    std::vector<std::string> kept;
    for (auto& r : manager->companions) kept.push_back(r->name);
    if (run == 0) firstRun = kept;
    if (run == 200) {
      EXPECT_EQ(kept, firstRun) << "the same seed keeps the same companions";
    }
    // Dropping the stem leaves the index, so "companions7" counts for slot 7.
    for (auto& name : kept) ++keptTimes[std::stoi(name.substr(std::string("companions").size()))];
  }
  for (int i = 0; i < kCount; ++i) {
    EXPECT_GT(keptTimes[i], kRuns / 2 - 70) << "companion " << i;
    EXPECT_LT(keptTimes[i], kRuns / 2 + 70) << "companion " << i;
  }
}

// The comparison includes equality: 3072 MB meets a limit of 3072, 3073 MB does not. A limit of
// 4500 removes nothing even at 1024 MB, while 4499 still works.
TEST(Optimizer, RemovesItsObjectAtOrBelowTheLimit) {
  struct Case {
    int limit, memoryMB;
    bool removed;
  } cases[] = {{3072, 3072, true}, {3072, 3073, false}, {4500, 1024, false}, {4499, 4499, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "limit " << c.limit << ", " << c.memoryMB << " MB");
    fw::testing::TestContext ctx;
    AsPhone(ctx, c.memoryMB, 1);
    // The explicit json::array calls matter, because nlohmann reads a braced list of string-first
    // pairs as an object.
    json doc = {{"objects", json::array({{{"name", "Heavy"},
                                          {"components", json::array({{{"type", "Optimizer"}, {"MinMemoryLimit", c.limit}}})}}})}};
    ASSERT_TRUE(ctx.Load(doc));
    ctx.Frame();
    EXPECT_EQ(ctx.world().Find("Heavy") == nullptr, c.removed);
  }
}

}  // namespace
