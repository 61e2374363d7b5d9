#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/device/device_setup.h"
#include "engine/net/web_request_system.h"
#include "game/ads/connection_detector.h"
#include "support/http_test_server.h"
#include "support/test_context.h"

using fw::testing::HttpTestResponse;

namespace {

class Waiter : public fw::Component {
  FW_COMPONENT(Waiter)
 public:
  int online = 0, offline = 0;
  fw::Routine WaitOnline(std::shared_ptr<const fw::WaitObject> w) {
    co_await fw::WaitOn(w);
    ++online;
  }
  fw::Routine WaitOffline(std::shared_ptr<const fw::WaitObject> w) {
    co_await fw::WaitOn(w);
    ++offline;
  }
};
FW_REGISTER_COMPONENT(Waiter)

struct DetectorTest : ::testing::Test {
  DetectorTest() {
    fw::AddWebRequests(ctx.engine());
    info = fw::AddDeviceSystems(ctx.engine(), std::nullopt).info;
    info->SetReachabilityOverride(fw::NetworkReachability::ReachableViaLocalAreaNetwork);
    server.Route("/probe", HttpTestResponse::Status(204));
    server.Route("/broken", HttpTestResponse::Status(503, "down"));
  }
  ConnectionDetector* Spawn(const std::string& path, float delay = 5.0f) {
    fw::GameObject* go = ctx.world().CreateObject("Connectivity");
    go->SetActive(false);
    auto* d = go->AddComponent<ConnectionDetector>();
    d->probeUrl = server.Url(path);
    d->_networkCheckDelay = delay;
    go->SetActive(true);
    return d;
  }
  // Loopback answers take real time: step frames until the condition holds (bounded).
  template <class F>
  bool FramesUntil(F cond, int max = 3000) {
    for (int i = 0; i < max; ++i) {
      if (cond()) return true;
      ctx.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
  }
  void TearDown() override { ConnectionDetector::Main.Reset(); }
  fw::testing::HttpTestServer server;
  fw::testing::TestContext ctx;
  fw::SystemInfo* info = nullptr;
};

}  // namespace

TEST_F(DetectorTest, OnlineOnlyAfterTheFirstProbeAnswers) {
  std::atomic<bool> release{false};
  server.Route("/slow", [&release](const fw::testing::HttpTestRequest&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return HttpTestResponse::Status(200, "ok");
  });
  auto* d = Spawn("/slow");
  auto* w = ctx.SpawnWith<Waiter>("waiter");
  w->StartRoutine(w->WaitOnline(d->WaitForConnection()));
  ctx.Frame();  // the monitor starts on the detector's first frame
  ASSERT_TRUE(server.WaitForRequests(1));
  ctx.Frames(30);
  EXPECT_FALSE(d->Available());
  EXPECT_EQ(w->online, 0);
  release = true;
  ASSERT_TRUE(FramesUntil([&] { return w->online == 1; }));
  EXPECT_TRUE(d->Available());
}

TEST_F(DetectorTest, FlightModeIsNoticedWithinAFrameAndEndsDisconnectionWaits) {
  auto* d = Spawn("/probe");
  ASSERT_TRUE(FramesUntil([&] { return d->Available(); }));
  auto* w = ctx.SpawnWith<Waiter>("waiter");
  w->StartRoutine(w->WaitOffline(d->WaitForDisconnection()));
  ctx.Frames(5);
  EXPECT_EQ(w->offline, 0);
  info->SetReachabilityOverride(fw::NetworkReachability::NotReachable);
  ctx.Frames(2);
  EXPECT_FALSE(d->Available());
  EXPECT_EQ(w->offline, 1);
  int probes = d->probeCount();
  info->SetReachabilityOverride(fw::NetworkReachability::ReachableViaCarrierDataNetwork);
  ctx.Frames(2);
  EXPECT_EQ(d->probeCount(), probes + 1) << "a new probe starts at once";
  EXPECT_TRUE(FramesUntil([&] { return d->Available(); }));
}

TEST_F(DetectorTest, HttpErrorCountsAsOfflineAndProbesRepeatOnlyInGameTime) {
  auto* d = Spawn("/broken", 1.0f);
  ASSERT_TRUE(FramesUntil([&] { return d->probeCount() == 1 && ctx.log().Contains("Web Request Failed : "); }));
  EXPECT_FALSE(d->Available());
  EXPECT_TRUE(ctx.log().Contains("HTTP 503"));
  ctx.time().timeScale = 0;
  ctx.Frames(200);  // more than the delay in frames, but no game time
  EXPECT_EQ(d->probeCount(), 1) << "no new probe while the game's time is stopped";
  info->SetReachabilityOverride(fw::NetworkReachability::NotReachable);
  ctx.Frame();
  info->SetReachabilityOverride(fw::NetworkReachability::ReachableViaLocalAreaNetwork);
  ctx.time().timeScale = 1;
  EXPECT_TRUE(FramesUntil([&] { return d->probeCount() == 2; })) << "the loss was noticed and a new probe followed";
}

TEST_F(DetectorTest, ALaterDetectorDestroysItself) {
  auto* first = Spawn("/probe");
  Spawn("/probe");
  ctx.Frame();
  EXPECT_EQ(ConnectionDetector::Main.Get(), first);
  EXPECT_EQ(ctx.world().FindObjectsOfType<ConnectionDetector>().size(), 1u);
}
