#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "support/test_context.h"

namespace fw::testing {
namespace {

std::vector<std::string> g_calls;

// The world's passes skip types without the pass's callback; whatever way a type gets one, it
// must still be called.
class FramePassTicker : public Component {
  FW_COMPONENT(FramePassTicker)
 public:
  void FixedUpdate() override { g_calls.push_back("fixed"); }
  void Update() override { g_calls.push_back("update"); }
};
FW_REGISTER_COMPONENT(FramePassTicker)

// Overrides nothing itself: its callbacks are its base's.
class FramePassInherited : public FramePassTicker {
  FW_COMPONENT(FramePassInherited)
};
FW_REGISTER_COMPONENT(FramePassInherited)

// Its override cannot be named from outside the class.
class FramePassPrivateLate : public Component {
  FW_COMPONENT(FramePassPrivateLate)
 private:
  void LateUpdate() override { g_calls.push_back("late"); }
};
FW_REGISTER_COMPONENT(FramePassPrivateLate)

class FramePassScenery : public Component {
  FW_COMPONENT(FramePassScenery)
};
FW_REGISTER_COMPONENT(FramePassScenery)

// Adds a ticker from its Update: the new one runs from the next frame.
class FramePassSpawner : public Component {
  FW_COMPONENT(FramePassSpawner)
 public:
  bool done = false;
  void Update() override {
    if (done) return;
    done = true;
    gameObject()->AddComponent<FramePassTicker>();
  }
};
FW_REGISTER_COMPONENT(FramePassSpawner)

TEST(FramePasses, TypesNamePreciselyTheCallbacksTheyOverride) {
  EXPECT_EQ(FramePassTicker::StaticType().frameCallbacks, kFixedUpdateCallback | kUpdateCallback);
  EXPECT_EQ(FramePassInherited::StaticType().frameCallbacks, kFixedUpdateCallback | kUpdateCallback);
  EXPECT_EQ(FramePassPrivateLate::StaticType().frameCallbacks & kLateUpdateCallback, kLateUpdateCallback);
  EXPECT_EQ(FramePassScenery::StaticType().frameCallbacks, 0);
}

TEST(FramePasses, EveryOverrideIsCalledWhateverTheListAroundIt) {
  TestContext ctx;
  for (int i = 0; i < 50; ++i) ctx.SpawnWith<FramePassScenery>("rock");
  ctx.SpawnWith<FramePassInherited>("inherited");
  ctx.SpawnWith<FramePassPrivateLate>("late");
  auto* spawner = ctx.SpawnWith<FramePassSpawner>("spawner");
  ctx.Frames(2);  // starts; the spawner adds a ticker
  auto count = [](const char* what) { return std::count(g_calls.begin(), g_calls.end(), std::string(what)); };
  g_calls.clear();
  ctx.Frames(3);
  EXPECT_EQ(count("update"), 6) << "the inherited ticker and the one added since";
  EXPECT_EQ(count("late"), 3);
  EXPECT_GE(count("fixed"), 2);
  // Destroying scenery compacts the list; the passes still reach every ticker.
  for (GameObject* o : ctx.world().AllObjects())
    if (o->name == "rock") ctx.world().DestroyImmediate(o);
  ctx.world().DestroyImmediate(spawner->gameObject());
  g_calls.clear();
  ctx.Frame();
  EXPECT_EQ(count("update"), 1);
  EXPECT_EQ(count("late"), 1);
}

}  // namespace
}  // namespace fw::testing
