#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ads_test_world.h"
#include "engine/prefs/preference_store.h"
#include "game/platform/desktop_record_log.h"
#include "support/temp_cleanup.h"

using adtest::AdsWorld;

namespace {
std::vector<nlohmann::json> Stored(const std::string& path) {
  auto rows = DesktopRecordLog::ReadRecent(path, 100);
  EXPECT_TRUE(rows) << (rows ? "" : rows.error());
  std::vector<nlohmann::json> out;
  if (rows)
    for (const auto& r : rows.value()) out.push_back(nlohmann::json::parse(r.body));
  return out;
}
bool Has(const nlohmann::json& record, const std::string& event) {
  const auto& e = record["events"];
  return std::find(e.begin(), e.end(), event) != e.end();
}
}  // namespace

// A reward the network reports after the close belongs to the rewarded request's record in the
// durable log too: one record per request, with the late reward in it, and records of an
// earlier launch with the same number left as they were.
TEST(AdDecisionLogTest, ARewardAfterTheCloseIsAddedToItsStoredRecord) {
  // The world's teardown takes the store from the log, so it is closed before its folder goes.
  std::string path = (fw::testing::TestScratchDir() / "ad_decisions.db").string();
  AdsWorld w;
  auto store = std::make_shared<DesktopRecordLog>(DesktopRecordLog::Options{path, "", {}, 50, 2.0, 300.0, "test decisions", {}});
  int launch = w.ctx.engine().prefs().GetInt("Session", 1);
  // An earlier launch's record with the number this request is about to get.
  uint64_t probe = AdDecisionLog::Get().Begin("probe");
  AdDecisionLog::Get().Finish(probe, "not shown", "probe");
  AdDecisionRecord earlier;
  earlier.id = probe + 1;
  earlier.launch = launch - 1;
  earlier.placement = "rewarded";
  earlier.outcome = "closed";
  store->Append("ad_decision", earlier.ToJson());
  AdDecisionLog::Get().SetStore(store);
  w.admob().LoadRewardedAd(-1);
  int rewards = 0;
  w.ads().ShowRewarded(-1, true, {}, {}, {}, [&] { ++rewards; });
  auto ad = w.primary->LastShown();
  ASSERT_TRUE(ad);
  ad->Open();
  ad->Close();
  w.ctx.Frames(3);
  ad->Reward();
  w.ctx.Frames(3);
  EXPECT_EQ(rewards, 1);
  store->Flush();
  auto stored = Stored(path);
  ASSERT_EQ(stored.size(), 2u);
  const nlohmann::json& mine = stored[1];
  EXPECT_EQ(mine["placement"], "rewarded");
  EXPECT_EQ(mine["id"], probe + 1);
  EXPECT_EQ(mine["outcome"], "closed");
  EXPECT_TRUE(Has(mine, "reward granted")) << mine.dump();
  EXPECT_EQ(stored[0]["launch"], launch - 1);
  EXPECT_FALSE(Has(stored[0], "reward granted"));
}
