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

namespace {

// A level's worth of scenery is merged over several frames, a bounded amount each; meanwhile
// every prop is either in a merged batch or drawn on its own, never neither.
TEST(StaticBatcher, ARebuildIsSpreadOverFramesAndHidesNothing) {
  Scene s;
  std::vector<fw::MeshRenderer*> props;
  // 40 x 100 boxes over 10 x 10 cells: 24 vertices each, about 96 000 in all.
  for (int i = 0; i < 4000; ++i) props.push_back(s.Prop({(i % 40) * 16.0f + 1, 0, (i / 40) * 6.4f + 1}, s.stone));
  int frames = 0;
  do {
    s.ctx.Frame();
    ++frames;
    int merged = 0;
    for (const auto& b : s.renderer->staticBatcher().batches()) merged += b.members;
    int flagged = 0;
    for (const fw::MeshRenderer* r : props) flagged += r->inStaticBatch() ? 1 : 0;
    EXPECT_EQ(flagged, merged) << "frame " << frames;
  } while (s.renderer->staticBatcher().pendingCells() > 0 && frames < 20);
  const size_t vertices = 4000 * 24;
  EXPECT_GE(frames, static_cast<int>(vertices / fw::StaticBatcher::kVerticesPerUpdate));
  EXPECT_LE(frames, static_cast<int>(vertices / fw::StaticBatcher::kVerticesPerUpdate) + 2);
  EXPECT_EQ(s.renderer->staticBatcher().batches().size(), 100u);
  for (const fw::MeshRenderer* r : props) ASSERT_TRUE(r->inStaticBatch());

  // A change in the middle of a build starts it again from the new set.
  props[0]->transform().SetPosition({2, 0, 2});
  s.ctx.Frame();
  EXPECT_GT(s.renderer->staticBatcher().pendingCells(), 0u);
  s.ctx.world().DestroyImmediate(props[1]->gameObject());
  for (int i = 0; i < 20 && s.renderer->staticBatcher().pendingCells() > 0; ++i) s.ctx.Frame();
  int merged = 0;
  for (const auto& b : s.renderer->staticBatcher().batches()) merged += b.members;
  EXPECT_EQ(merged, 3999);
}

}  // namespace
