// Each engine keeps its own lists of drawables: a second engine alive at the same time (or one
// built after another) neither sees nor keeps the first one's.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/render_registry.h"
#include "support/test_context.h"

namespace fw {
namespace {

TEST(RenderRegistry, EachEngineListsOnlyItsOwnDrawables) {
  auto first = std::make_unique<testing::TestContext>();
  Camera* firstCam = first->SpawnWith<Camera>("First Camera");
  first->SpawnWith<Light>("First Light");
  testing::TestContext second;
  Camera* secondCam = second.SpawnWith<Camera>("Second Camera");

  EXPECT_EQ(RenderRegistry<Camera>::Items(first->engine()), std::vector<Camera*>{firstCam});
  EXPECT_EQ(RenderRegistry<Camera>::Items(second.engine()), std::vector<Camera*>{secondCam});
  EXPECT_TRUE(RenderRegistry<Light>::Items(second.engine()).empty());

  secondCam->SetEnabled(false);
  EXPECT_TRUE(RenderRegistry<Camera>::Items(second.engine()).empty());
  EXPECT_EQ(RenderRegistry<Camera>::Items(first->engine()).size(), 1u);
  first.reset();  // its objects leave with it; the second engine's lists are untouched
  secondCam->SetEnabled(true);
  EXPECT_EQ(RenderRegistry<Camera>::Items(second.engine()), std::vector<Camera*>{secondCam});
}

}  // namespace
}  // namespace fw
