// Components are found by type through a cache of casts; the answers must be dynamic_cast's,
// including for interfaces that sit at an offset inside the component and for subclasses.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "support/test_context.h"

namespace fw::testing {
namespace {

// A second base with data of its own, so that it does not start where the component starts.
struct CastHearing {
  virtual ~CastHearing() = default;
  int heard = 0;
};

class CastPlain : public Component {
  FW_COMPONENT(CastPlain)
};
FW_REGISTER_COMPONENT(CastPlain)

class CastListener : public Component, public CastHearing {
  FW_COMPONENT(CastListener)
};
FW_REGISTER_COMPONENT(CastListener)

class CastLoudListener : public CastListener {
  FW_COMPONENT(CastLoudListener)
};
FW_REGISTER_COMPONENT(CastLoudListener)

TEST(ComponentCast, AnswersAsDynamicCastForBasesInterfacesAndMisses) {
  TestContext ctx;
  GameObject* a = ctx.Spawn("A");
  auto* plain = a->AddComponent<CastPlain>();
  auto* loud = a->AddComponent<CastLoudListener>();
  GameObject* b = ctx.Spawn("B");
  auto* quiet = b->AddComponent<CastListener>();
  GameObject* empty = ctx.Spawn("Empty");

  // Twice: the first answer is worked out, the second comes from the cache.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NE(a->GetComponent<CastHearing>(), nullptr);
    EXPECT_EQ(a->GetComponent<CastHearing>(), dynamic_cast<CastHearing*>(static_cast<Component*>(loud)));
    EXPECT_NE(static_cast<void*>(a->GetComponent<CastHearing>()), static_cast<void*>(loud));
    EXPECT_EQ(b->GetComponent<CastHearing>(), static_cast<CastHearing*>(quiet));
    EXPECT_EQ(a->GetComponent<CastListener>(), loud);
    EXPECT_EQ(a->GetComponent<CastLoudListener>(), loud);
    EXPECT_EQ(b->GetComponent<CastLoudListener>(), nullptr);
    EXPECT_EQ(a->GetComponent<CastPlain>(), plain);
    EXPECT_EQ(b->GetComponent<CastPlain>(), nullptr);
    EXPECT_EQ(empty->GetComponent<CastHearing>(), nullptr);
    EXPECT_EQ(a->GetComponents<Component>().size(), 2u);
    a->GetComponent<CastHearing>()->heard = 1;
    EXPECT_EQ(loud->heard, 1);
    loud->heard = 0;
  }
}

}  // namespace
}  // namespace fw::testing
