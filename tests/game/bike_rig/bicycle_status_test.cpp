// When the rider comes off, and what the bicycle does without one.
#include <gtest/gtest.h>

#include "game/bike_rig/bicycle_status.h"
#include "support/test_context.h"

namespace {

TEST(BicycleStatus, OnlyAContactFasterThanTheThresholdThrowsAndOnlyWithARagdoll) {
  struct Case {
    float speed;
    bool ragdoll;
    bool throws;
  };
  // 7.0 equals the threshold and stays on; 7.001 is just past it and throws. The 30.0 case is far
  // past it but has no rag-doll, so speed alone is not enough.
  const Case cases[] = {{7.0f, true, false}, {7.001f, true, true}, {30.0f, false, false}, {6.0f, true, false}};
  for (const Case& k : cases) {
    // A fresh context per case keeps one throw from carrying over.
    fw::testing::TestContext ctx;
    auto* s = ctx.SpawnWith<BicycleStatus>("frame");
    s->impactThreshold = 7;
    s->ragdollPrefab = k.ragdoll ? "Opponents/Ragdoll1" : "";
    s->Contact(k.speed);
    EXPECT_EQ(s->dislodged, k.throws) << k.speed << (k.ragdoll ? " with" : " without") << " a rag-doll";
  }
}

}  // namespace
