/*
 * Drives one shared analytics service against a secondary and a primary simulated network that
 * repeat their paid events, then counts what reached its log on disk. Secondary impressions arrive
 * through a subscription made once before any load, while each primary ad is handed over before it
 * is shown. The log is read back only after the service has been flushed and destroyed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "game/platform/desktop_primary_ad_sdk.h"
#include "game/platform/desktop_second_analytics_service.h"
#include "game/platform/desktop_secondary_ad_sdk.h"
#include "support/temp_cleanup.h"
#include "support/test_context.h"

namespace {

// Every event of the network delivered twice, answered in the tick of the calling thread.
SimulatedAdNetwork::Options Doubling() {
  SimulatedAdNetwork::Options o;
  o.profile = AdNetworkProfile::Healthy();
  for (auto& f : o.profile.formats) {
    f.fillRate = 1;
    f.latencyMin = f.latencyMax = 0.1;
    f.watchSeconds = 1;
  }
  o.profile.errorRate = 0;
  o.profile.showFailureRate = 0;
  o.profile.duplicateRate = 1;
  o.viewer = AdViewerScript::Watch;
  o.answerInTick = true;
  return o;
}

// Reads up to 1000 stored rows and parses each body as JSON. A failed read is reported with EXPECT
// because ASSERT cannot be used in a function that returns a value; the caller then gets an empty
// list.
std::vector<nlohmann::json> Records(const std::string& path) {
  auto rows = DesktopRecordLog::ReadRecent(path, 1000);
  EXPECT_TRUE(rows) << (rows ? "" : rows.error());
  std::vector<nlohmann::json> out;
  if (rows)
    for (const auto& r : rows.value()) out.push_back(nlohmann::json::parse(r.body));
  return out;
}

}  // namespace

// A network that repeats its paid events must leave one record per impression in the second
// analytics log, for the secondary network's impressions it follows and the primary ad objects
// it is handed; a second showing is a second impression.
TEST(SecondAnalyticsServiceTest, ADoubledPaidEventOfEitherNetworkIsOneRecordPerImpression) {
  std::string path = (fw::testing::TestScratchDir() / "second_analytics.db").string();
  fw::testing::TestContext ctx;
  {
    DesktopRecordLog::Options lo;
    lo.databasePath = path;
    auto service = std::make_shared<DesktopSecondAnalyticsService>(lo);
    service->Initialize();

    auto secondary = std::make_shared<DesktopSecondaryAdSdk>(Doubling());
    service->SubscribeSecondaryImpressions(*secondary);
    DesktopPrimaryAdSdk::Options po;
    po.network = Doubling();
    po.consentRequired = false;
    auto primary = std::make_shared<DesktopPrimaryAdSdk>(po);
    primary->SetRaiseAdEventsOnMainThread(true);

    double now = 0;
    // Both networks share this one clock, and it carries on across showings, so time never runs
    // backwards for either.
    auto run = [&](double seconds) {
      for (double t = 0; t < seconds; t += 1.0 / 60) {
        now += 1.0 / 60;
        secondary->Tick(now);
        primary->Tick(now);
      }
    };
    int paidHandlerCalls = 0;
    for (int showing = 0; showing < 2; ++showing) {
      secondary->Load(AdFormat::Interstitial, "0123456789abcdef");
      std::shared_ptr<PrimaryFullScreenAd> ad;
      primary->LoadFullScreen(AdFormat::Rewarded, "ca-app-pub-1/201", {},
                              [&](std::shared_ptr<PrimaryFullScreenAd> a, std::optional<AdError>) { if (a) ad = a; });
      run(0.5);
      ASSERT_TRUE(secondary->IsReady(AdFormat::Interstitial, "0123456789abcdef"));
      ASSERT_TRUE(ad);
      secondary->Show(AdFormat::Interstitial, "0123456789abcdef");
      PrimaryFullScreenEvents events;
      events.paid = [&](AdValue) { ++paidHandlerCalls; };
      ad->SetEvents(events);
      service->TrackPrimaryAd(AdFormat::Rewarded, "ca-app-pub-1/201", ad);
      ad->Show();
      run(3);
    }
    // Two showings with two deliveries each make 4. Without this check the record counts below
    // could pass simply because nothing was repeated.
    EXPECT_EQ(paidHandlerCalls, 4) << "the network did not double its paid events";
    // Flush comes first so that pending records are written out, then both networks are shut down
    // before the objects leave scope.
    service->Flush();
    primary->network()->Shutdown();
    secondary->network()->Shutdown();
  }
  int max = 0, admob = 0;
  for (const auto& r : Records(path)) {
    if (r["network"] == "Max") ++max;
    if (r["network"] == "admob") ++admob;
  }
  EXPECT_EQ(max, 2);
  EXPECT_EQ(admob, 2);
}
