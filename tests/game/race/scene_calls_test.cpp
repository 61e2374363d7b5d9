/*
 * Checks calls made to a component by class name and method name, using a small probe that records
 * what reached it. The test runs as one sequence in a single scene, so each expected ping count
 * includes the calls before it. It covers direct calls, a delayed call and a kept target whose
 * object is replaced.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "game/race/scene_calls.h"
#include "support/test_context.h"

namespace {

class SceneCallProbe : public fw::Component {
  FW_COMPONENT(SceneCallProbe)
 public:
  int pings = 0;
  std::string last;
  void Ping() { ++pings; }
  void Say(std::string text) { last = std::move(text); }
  static void Describe(fw::TypeBuilder<SceneCallProbe>& t) {
    // The strings registered here are the method names that the calls below look up.
    t.Method("Ping", &SceneCallProbe::Ping).Method("Say", &SceneCallProbe::Say);
  }
};
FW_REGISTER_COMPONENT(SceneCallProbe)

TEST(SceneCallsTest, CallsAManagerByNameAndSkipsWhatIsNotThere) {
  fw::testing::TestContext ctx;
  EXPECT_FALSE(SceneCalls::Call("SceneCallProbe", "Ping"));  // none in the scene yet
  EXPECT_FALSE(SceneCalls::Call("NoSuchManager", "Ping"));
  fw::GameObject* inactive = ctx.Spawn("Inactive");
  inactive->AddComponent<SceneCallProbe>();
  inactive->SetActive(false);
  auto* probe = ctx.SpawnWith<SceneCallProbe>("Probe");
  EXPECT_EQ(SceneCalls::Find("SceneCallProbe"), probe);  // inactive objects are passed over
  EXPECT_TRUE(SceneCalls::Call("SceneCallProbe", "Ping"));
  EXPECT_TRUE(SceneCalls::Call("SceneCallProbe", "Say", fw::Json("Boost")));
  EXPECT_FALSE(SceneCalls::Call("SceneCallProbe", "NoSuchMethod"));
  EXPECT_EQ(probe->pings, 1);
  EXPECT_EQ(probe->last, "Boost");
  EXPECT_TRUE(SceneCalls::Invoke("SceneCallProbe", "Ping", 0.5f));
  // The delay is 0.5 s: after 0.4 s the count is still 1, and 0.2 s later, at 0.6 s, it is 2.
  ctx.Seconds(0.4);
  EXPECT_EQ(probe->pings, 1);
  ctx.Seconds(0.2);
  EXPECT_EQ(probe->pings, 2);

  // A kept target finds the manager again once the old one is gone, at most once a second.
  SceneCalls::Target target("SceneCallProbe");
  EXPECT_TRUE(target.Call("Ping"));
  ctx.world().Destroy(probe->gameObject());
  // The frame lets the destruction take effect before the target is tried again.
  ctx.Frame();
  EXPECT_FALSE(target.Call("Ping"));
  auto* second = ctx.SpawnWith<SceneCallProbe>("Second");
  EXPECT_FALSE(target.Call("Ping"));  // looked up a moment ago
  ctx.Seconds(1.1);
  EXPECT_TRUE(target.Call("Ping"));
  // One ping, not two: the call refused during the waiting second is dropped, not kept for later.
  EXPECT_EQ(second->pings, 1);
}

}  // namespace
