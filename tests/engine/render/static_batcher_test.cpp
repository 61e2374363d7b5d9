#include <functional>

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/presentation.h"
#include "engine/render/renderer.h"
#include "support/test_context.h"

namespace {

struct Scene {
  fw::testing::TestContext ctx;
  fw::Renderer* renderer = nullptr;
  fw::MaterialPtr stone = std::make_shared<fw::Material>("stone");
  fw::MaterialPtr wood = std::make_shared<fw::Material>("wood");
  fw::MaterialPtr glass = std::make_shared<fw::Material>("glass");
  Scene() {
    fw::PresentationSettings p;
    p.headless = true;
    p.watchdogSeconds = 0;
    EXPECT_TRUE(fw::AddPresentation(ctx.engine(), p));
    renderer = fw::GetRenderer(ctx.engine());
    ctx.SpawnWith<fw::Camera>("Camera")->farClipPlane = 1000;
    glass->transparent = true;
  }
  fw::MeshRenderer* Prop(glm::vec3 at, const fw::MaterialPtr& m, bool isStatic = true) {
    auto* r = ctx.SpawnWith<fw::MeshRenderer>("Prop");
    r->mesh = "Box";
    r->SetMaterial(m);
    r->isStatic = isStatic;
    r->transform().SetPosition(at);
    return r;
  }
};

TEST(StaticBatcher, StaticSceneryIsDrawnAsOneBatchPerMaterialAndCellAndFollowsChanges) {
  Scene s;
  std::vector<fw::MeshRenderer*> rocks;
  for (int i = 0; i < 40; ++i) rocks.push_back(s.Prop({(i % 8) + 1.0f, 0, 10 + i / 8}, s.stone));
  for (int i = 0; i < 10; ++i) s.Prop({i + 1.0f, 2, 12}, s.wood);
  s.Prop({1, 0, 200}, s.stone);                 // another ground cell: its own batch
  s.Prop({1, 1, 9}, s.glass);                   // transparent: drawn on its own
  fw::MeshRenderer* loose = s.Prop({2, 1, 9}, s.stone, false);
  s.ctx.Frame();
  const fw::RenderStats& st = s.renderer->stats();
  EXPECT_EQ(st.staticBatches, 3);
  EXPECT_EQ(st.visibleObjects, 3 + 2);  // three batches, the glass and the loose box
  ASSERT_EQ(s.renderer->staticBatcher().batches().size(), 3u);
  EXPECT_EQ(s.renderer->staticBatcher().batches()[0].members + s.renderer->staticBatcher().batches()[1].members +
                s.renderer->staticBatcher().batches()[2].members,
            51);
  const int64_t boxTriangles = 12;
  EXPECT_EQ(s.renderer->lastFrame().views[0].opaque.size(), 4u);
  uint64_t rebuilds = s.renderer->staticBatcher().rebuilds();

  // Nothing changed, nothing rebuilt; moving a dynamic object changes nothing either.
  loose->transform().SetPosition({3, 1, 9});
  s.ctx.Frames(3);
  EXPECT_EQ(s.renderer->staticBatcher().rebuilds(), rebuilds);

  // A static prop that moves, goes away or is switched off: the batches follow.
  struct Change {
    const char* what;
    std::function<void()> apply;
    int stoneMembers;
  } changes[] = {
      {"moved", [&] { rocks[0]->transform().SetPosition({4, 0, 11}); }, 40},
      {"disabled", [&] { rocks[1]->SetEnabled(false); }, 39},
      {"destroyed", [&] { s.ctx.world().DestroyImmediate(rocks[2]->gameObject()); }, 38},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.apply();
    s.ctx.Frame();
    EXPECT_EQ(s.renderer->staticBatcher().rebuilds(), ++rebuilds);
    int stone = 0;
    for (const auto& b : s.renderer->staticBatcher().batches())
      if (&b.material->EffectiveMaterial() == s.stone.get() && b.sphere.z < 100) stone = b.members;
    EXPECT_EQ(stone, c.stoneMembers);
    for (const auto& b : s.renderer->staticBatcher().batches())
      EXPECT_EQ(static_cast<int64_t>(b.mesh->triangleCount()), b.members * boxTriangles);
  }
}

}  // namespace
