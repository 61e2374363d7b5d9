#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "game/platform/desktop_remote_config.h"
#include "support/http_test_server.h"
#include "support/test_context.h"

using fw::testing::HttpTestResponse;

// A remote-config server that takes the request and never answers: the fetch gives up after
// its time-out, reports the failure, and the defaults stay in force.
TEST(RemoteFetchTimeout, AServerThatNeverAnswersFailsTheFetchAndKeepsTheDefaults) {
  fw::LogCapture log;
  fw::testing::HttpTestServer server;
  server.Route("/config", HttpTestResponse::Hang());
  DesktopRemoteConfig::Options o;
  o.url = server.Url("/config");
  o.timeoutSeconds = 0.3;
  DesktopRemoteConfig rc(o);
  std::promise<void> defaults, fetched;
  rc.SetDefaults({{"AllAds", true}}, [&] { defaults.set_value(); });
  ASSERT_EQ(defaults.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  rc.Fetch(0, [&] { fetched.set_value(); });
  ASSERT_EQ(fetched.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(rc.lastFetchStatus(), RemoteConfigService::FetchStatus::Failure);
  EXPECT_TRUE(log.Contains("remote config fetch from " + o.url + " failed"));
  EXPECT_TRUE(rc.GetValue("AllAds").AsBool());
}
