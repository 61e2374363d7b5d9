/*
 * Follows the value of a paid impression from a scripted network to the attribution and analytics
 * services, then checks that rewards and load answers are taken once when a network repeats or
 * reorders its events. RevenueWorld puts recording services into Platform() before it spawns
 * GameAnalyticsManager, so that the manager's reports end in lists the tests can read. The tests
 * of unruly callbacks use a plain AdsWorld and raise the SDK's events by hand, running frames
 * where results are handed to the main thread.
 */
#include <gtest/gtest.h>

#include "ads_test_world.h"
#include "game/platform/attribution_service.h"
#include "game/platform/second_analytics_service.h"
#include "game/telemetry/game_analytics_manager.h"
#include "game/telemetry/ilrd_analytics.h"
#include "game/telemetry/solar_engine_manager.h"

using adtest::AdsWorld;
using adtest::WorldOptions;

namespace {

// Keeps a copy of each impression in order of arrival and ignores the start-up calls, so a test
// can count records and look into their fields.
class RecordingAttribution : public AttributionService {
 public:
  void PreInit(const std::string&) override {}
  void Init(const std::string&, AttributionConfig) override {}
  void TrackAdImpression(const AttributionImpression& i) override { records.push_back(i); }
  std::vector<AttributionImpression> records;
};

class RecordingSecondAnalytics : public SecondAnalyticsService {
 public:
  void Initialize() override {}
  void SubscribeSecondaryImpressions(SecondaryAdSdk&) override {}
  // Stores only the format and unit id. The ad itself is not kept, so this recorder does not
  // prolong its life.
  void TrackPrimaryAd(AdFormat f, const std::string& id, const std::shared_ptr<PrimaryFullScreenAd>&) override { tracked.emplace_back(f, id); }
  std::vector<std::pair<AdFormat, std::string>> tracked;
};

// The result points into the given vector and is valid only as long as that vector lives
// unchanged. Null means that no parameter has the name.
const AnalyticsParameter* Param(const std::vector<AnalyticsParameter>& ps, const char* name) {
  for (auto& p : ps)
    if (p.name == name) return &p;
  return nullptr;
}

// A component of the game scene that asks for a reward and grants it only in the callback.
class RewardAsker : public fw::Component {
  FW_COMPONENT(RewardAsker)
 public:
  // Static, so the count can still be read after the component is destroyed; the test sets it to 0
  // before use.
  static inline int granted = 0;
  void Ask() {
    // The reward can arrive after this component is gone. The callback therefore holds a checked
    // reference instead of the bare pointer, and a destroyed component makes IsValid false.
    fw::Ref<RewardAsker> self(this);
    AdsManager::Instance->ShowRewarded(-1, true, {}, {}, {}, [self] {
      if (self.IsValid()) ++granted;
    });
  }
};
FW_REGISTER_COMPONENT(RewardAsker)

struct RevenueWorld : AdsWorld {
  // The base world and both recorders exist before this body runs. The services must be in place
  // before the manager is added, and the one frame lets it start before a test pays anything.
  RevenueWorld() : AdsWorld() {
    Platform().attribution = attribution;
    Platform().secondAnalytics = second;
    ctx.Spawn("Revenue")->AddComponent<GameAnalyticsManager>();
    ctx.Frame();
  }
  // The manager's static reference would outlast this world, so it is cleared to keep it out of
  // the next test.
  ~RevenueWorld() { GameAnalyticsManager::instance.Reset(); }
  std::shared_ptr<RecordingAttribution> attribution = std::make_shared<RecordingAttribution>();
  std::shared_ptr<RecordingSecondAnalytics> second = std::make_shared<RecordingSecondAnalytics>();
};

}  // namespace

TEST(RevenueTest, APrimaryInterstitialPaidValueGoesToAttributionAndTheEventLog) {
  RevenueWorld w;
  w.admob().LoadInterstitialAd(-1);
  w.ads().ShowInterstitial(-1, true);
  auto ad = w.primary->LastShown();
  ASSERT_TRUE(ad);
  ASSERT_EQ(w.second->tracked.size(), 1u);  // told before showing
  EXPECT_EQ(w.second->tracked[0].second, "ca-app-pub-1/101");
  // Paid values come in millionths: 1500000 is 1.5. The attribution record states it per thousand
  // impressions, 1.5 * 1000 = 1500, and keeps the plain 1.5 as a custom property.
  ad->Pay(1500000, "EUR");
  ad->Pay(1500000, "EUR");  // a doubled paid event of one impression counts once
  ASSERT_EQ(w.attribution->records.size(), 1u);
  const AttributionImpression& r = w.attribution->records[0];
  EXPECT_DOUBLE_EQ(r.ecpm, 1500);
  EXPECT_DOUBLE_EQ(r.customProperties.at("custom_ad_impression"), 1.5);
  EXPECT_EQ(r.mediationPlatform, "admob");
  EXPECT_EQ(r.adPlatform, "Scripted Source");
  EXPECT_EQ(r.adId, "ca-app-pub-1/101");
  EXPECT_EQ(r.currency, "USD");
  EXPECT_TRUE(r.rendered);
  auto names = w.analytics->events();
  // Names and parameters are parallel lists: entry i of one belongs to entry i of the other.
  // std::get throws if a parameter holds another type, so the type is tested along with the value.
  auto params = w.analytics->parameters();
  int found = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != "Bigquery_ad_impression") continue;
    ++found;
    EXPECT_EQ(std::get<std::string>(Param(params[i], "ad_platform")->value), "Admob");
    EXPECT_EQ(std::get<std::string>(Param(params[i], "ad_format")->value), "Admob_INTERSTITIAL");
    EXPECT_EQ(std::get<std::string>(Param(params[i], "ad_unit_name")->value), "INTERSTITIAL_ca-app-pub-1/101");
    EXPECT_DOUBLE_EQ(std::get<double>(Param(params[i], "value")->value), 1.5);
    EXPECT_EQ(std::get<std::string>(Param(params[i], "currency")->value), "EUR");
  }
  EXPECT_EQ(found, 1);
}

TEST(RevenueTest, ASecondaryImpressionIsReportedAsTheMaxRecordAndAnAdImpressionEvent) {
  RevenueWorld w;
  w.applovin().LoadInterstitialAd(-1);
  w.applovin().DisplayInterstitialAd(-1, true);
  ASSERT_EQ(w.secondary->shows.size(), 1u);
  // This network reports whole currency units, not millionths, so 0.002 becomes an ecpm of 2.0.
  // The unit id is read from the recorded show because the pool chose the unit.
  w.secondary->Paid(AdFormat::Interstitial, w.secondary->shows[0].second, 0.002);
  ASSERT_EQ(w.attribution->records.size(), 1u);
  EXPECT_DOUBLE_EQ(w.attribution->records[0].ecpm, 2.0);
  EXPECT_DOUBLE_EQ(w.attribution->records[0].customProperties.at("custom_ad_impression"), 0.002);
  // The attribution id is the placement text that the scripted Info builds from the unit id, not
  // the unit id itself.
  EXPECT_EQ(w.attribution->records[0].adId, "placement-" + w.secondary->shows[0].second);
  EXPECT_EQ(w.attribution->records[0].mediationPlatform, "Max");
  auto names = w.analytics->events();
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string("ad_impression")), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string("ad_impression_on")), 0);
}

// A network that repeats its paid event must not turn one paid impression into two records; the
// next showing of the same unit is a new impression and pays again.
TEST(RevenueTest, ADoubledSecondaryPaidEventIsOneRecordAndTheNextShowingPaysAgain) {
  RevenueWorld w;
  w.applovin().LoadInterstitialAd(0);
  w.applovin().DisplayInterstitialAd(0, true);
  ASSERT_EQ(w.secondary->shows.size(), 1u);
  // A copy, because the second show appends to the list and may move its elements.
  const std::string unit = w.secondary->shows[0].second;
  w.secondary->Paid(AdFormat::Interstitial, unit, 0.002);
  w.secondary->Paid(AdFormat::Interstitial, unit, 0.002);
  w.secondary->Hidden(AdFormat::Interstitial, unit);
  w.secondary->Paid(AdFormat::Interstitial, unit, 0.002);  // late, after the close
  EXPECT_EQ(w.attribution->records.size(), 1u);
  // Makes the unit ready and reports it as loaded, so it can be shown again. The 0.003 then
  // belongs to a new impression and brings the total to two.
  w.secondary->Answer(AdFormat::Interstitial, unit, true);
  w.applovin().DisplayInterstitialAd(0, true);
  ASSERT_EQ(w.secondary->shows.size(), 2u);
  w.secondary->Paid(AdFormat::Interstitial, unit, 0.003);
  EXPECT_EQ(w.attribution->records.size(), 2u);
  auto names = w.analytics->events();
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string("ad_impression")), 2);
}

TEST(RevenueTest, BeforeTheAnalyticsFacadeIsReadyABigqueryReportIsDropped) {
  auto analytics = std::make_shared<fw::testing::ScriptedAnalytics>();
  Platform().analytics = analytics;
  {
    // Only an engine context exists here, with no ads world to make the analytics facade ready. It
    // is torn down before the check, so an event sent during shutdown would be noticed as well.
    fw::testing::TestContext ctx;
    ILRDAnalytics::ReportRevenue_Admob({1500000, "USD"}, AdFormat::Rewarded, "unit");
  }
  EXPECT_TRUE(analytics->events().empty());
  // Platform() is global; resetting it keeps the scripted analytics from reaching later tests.
  Platform() = {};
}

// Rewards under a misbehaving network: one reward per reward event, none without one.
TEST(UnrulyCallbacksTest, ARewardIsGrantedOncePerRewardEventWhateverTheOrderOrRepetition) {
  struct Case {
    const char* name;
    std::vector<std::string> events;  // of the primary rewarded ad
    int expectedRewards;
  };
  // The expected count follows the reward event alone. A close neither grants a reward nor cancels
  // one still to come, and even a failed show pays if the network reports a reward afterwards.
  const Case cases[] = {
      {"in order", {"open", "impression", "reward", "close"}, 1},
      {"reward twice", {"open", "reward", "reward", "close"}, 1},
      {"close before reward", {"open", "close", "reward"}, 1},
      {"reward without close", {"open", "reward"}, 1},
      {"close without reward", {"open", "close"}, 0},
      {"close twice, no reward", {"open", "close", "close"}, 0},
      {"show fails after load", {"fail"}, 0},
      {"fail then reward", {"fail", "reward"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdsWorld w;
    w.admob().LoadRewardedAd(-1);
    int rewards = 0, closes = 0;
    w.ads().ShowRewarded(-1, true, {}, [&] { ++closes; }, {}, [&] { ++rewards; });
    auto ad = w.primary->LastShown();
    ASSERT_TRUE(ad);
    for (const auto& e : c.events) {
      if (e == "open") ad->Open();
      if (e == "impression") ad->Impression();
      if (e == "reward") ad->Reward();
      if (e == "close") ad->Close();
      if (e == "fail") ad->Fail();
      // Frames after every event let its posted work finish before the next event, so the order in
      // the row is the order the game sees.
      w.ctx.Frames(2);
    }
    EXPECT_EQ(rewards, c.expectedRewards);
    // At most one and not exactly one, since some rows contain no close at all.
    EXPECT_LE(closes, 1);
    EXPECT_FALSE(w.admob().RewardedAdActive && (c.events.back() == "close" || c.events.back() == "fail"));
  }
}

TEST(UnrulyCallbacksTest, TheSecondaryRewardRunsOncePerShowingAndOnlyOnAReward) {
  WorldOptions o;
  // Swapping main and fallback sends the manager's request to the secondary network.
  o.rewardedMain = "APPLOVIN";
  o.rewardedFallback = "ADMOB";
  AdsWorld w(o);
  w.applovin().LoadRewardedAd(-1);
  int rewards = 0;
  w.ads().ShowRewarded(-1, true, {}, {}, {}, [&] { ++rewards; });
  ASSERT_EQ(w.secondary->shows.size(), 1u);
  const std::string id = w.secondary->shows[0].second;
  w.secondary->Displayed(AdFormat::Rewarded, id);
  // Two closes come before any reward, so the ended showing must still accept its first reward and
  // refuse the second.
  w.secondary->Hidden(AdFormat::Rewarded, id);
  w.secondary->Hidden(AdFormat::Rewarded, id);
  EXPECT_EQ(rewards, 0);
  w.secondary->Reward(AdFormat::Rewarded, id);
  w.secondary->Reward(AdFormat::Rewarded, id);
  EXPECT_EQ(rewards, 1);
  EXPECT_FALSE(w.applovin().RewardedAdActive);
}

TEST(UnrulyCallbacksTest, ARewardArrivingAfterTheAskingSceneWasReloadedDoesNothing) {
  AdsWorld w;
  RewardAsker::granted = 0;
  fw::GameObject* scene = w.ctx.Spawn("Booster");
  auto* asker = scene->AddComponent<RewardAsker>();
  w.admob().LoadRewardedAd(-1);
  asker->Ask();
  auto ad = w.primary->LastShown();
  ASSERT_TRUE(ad);
  // The frame after Destroy lets the removal finish, so the reward really arrives with the asker
  // gone.
  w.ctx.world().Destroy(scene);
  w.ctx.Frame();
  ad->Reward();
  ad->Close();
  w.ctx.Frames(3);
  EXPECT_EQ(RewardAsker::granted, 0);
  // The services carry on: the next request is served.
  w.admob().LoadRewardedAd(-1);
  w.ctx.Frames(2);
  EXPECT_TRUE(w.ads().Check_Rewarded_Available());
}

TEST(UnrulyCallbacksTest, ADoubledOrLateLoadAnswerIsTakenOnce) {
  AdsWorld w;
  w.primary->autoAnswer = std::nullopt;
  int successes = 0;
  w.admob().LoadInterstitialAd(0, {}, [&] { ++successes; });
  ASSERT_EQ(w.primary->pending.size(), 1u);
  // Answer takes the entry out of the queue, so a copy is kept here in order to call the same
  // completion a second time.
  auto answer = w.primary->pending.front();
  w.primary->Answer(true);
  // The same answer delivered again.
  answer.done(std::make_shared<adtest::ScriptedFullScreenAd>(AdFormat::Interstitial, answer.id), std::nullopt);
  w.ctx.Frames(2);
  EXPECT_EQ(successes, 1);
  EXPECT_TRUE(w.admob().IsInterstitialAvailable(0));
}
