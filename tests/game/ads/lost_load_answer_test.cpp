// A network that loses the answer to a load must not stop that pool from loading for the rest
// of the run: the load times out and is retried with the back-off.
#include <gtest/gtest.h>

#include "ads_test_world.h"
#include "game/ads/primary/primary_full_screen_pool.h"
#include "game/ads/secondary/secondary_full_screen_pool.h"

using adtest::AdsWorld;

TEST(LostLoadAnswerTest, ALoadWithoutAnAnswerTimesOutAndIsRetriedWithTheBackOff) {
  struct Case {
    const char* name;
    bool primary;
    int index;  // -1: automatic
    std::vector<std::string> unitsLoaded;
  };
  const Case cases[] = {
      {"primary, automatic", true, -1, {"ca-app-pub-1/101", "ca-app-pub-1/102"}},
      {"primary, one unit", true, 1, {"ca-app-pub-1/102", "ca-app-pub-1/102"}},
      {"secondary, automatic", false, -1, {"aaaaaaaaaaaaaaa1", "aaaaaaaaaaaaaaa2"}},
      {"secondary, one unit", false, 1, {"aaaaaaaaaaaaaaa2", "aaaaaaaaaaaaaaa2"}},
  };
  const double timeout = PrimaryFullScreenPool::loadTimeoutSeconds;
  ASSERT_EQ(timeout, SecondaryFullScreenPool::loadTimeoutSeconds);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    adtest::WorldOptions o;
    o.primaryInterstitialUnits = adtest::Units({"ca-app-pub-1/101", "ca-app-pub-1/102"});
    AdsWorld w(o);
    w.primary->autoAnswer = std::nullopt;
    w.secondary->autoAnswer = std::nullopt;
    w.primary->loads.clear();
    w.secondary->loads.clear();
    auto loads = [&] {
      std::vector<std::string> ids;
      for (auto& [f, id] : c.primary ? w.primary->loads : w.secondary->loads)
        if (f == AdFormat::Interstitial) ids.push_back(id);
      return ids;
    };
    if (c.primary) w.admob().LoadInterstitialAd(c.index);
    else w.applovin().LoadInterstitialAd(c.index);
    ASSERT_EQ(loads().size(), 1u);
    // No answer: nothing happens before the timeout, then the first retry waits its 8 s.
    w.ctx.Seconds(timeout + 8 - 1);
    EXPECT_EQ(loads().size(), 1u);
    w.ctx.Seconds(2);
    EXPECT_EQ(loads(), c.unitsLoaded);
    // The lost answer turning up after all is not taken in place of the retry's.
    if (c.primary) {
      w.primary->Answer(true);
      w.ctx.Frames(2);
      EXPECT_FALSE(w.admob().IsInterstitialAvailable(c.index));
      w.primary->Answer(true);
      w.ctx.Frames(2);
      EXPECT_TRUE(w.admob().IsInterstitialAvailable(c.index));
    } else {
      w.secondary->Answer(AdFormat::Interstitial, c.unitsLoaded.back(), true);
      w.ctx.Frames(2);
      EXPECT_TRUE(w.applovin().IsInterstitialAvailable(c.index));
    }
    // The retries did not run on after the answer came.
    size_t after = loads().size();
    w.ctx.Seconds(2 * timeout + 20);
    EXPECT_EQ(loads().size(), after);
  }
}
