#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_mask_2d.h"
#include "ui_fixture.h"

// Game code running between the UI's two frame hooks.
class UiMidFrameChange : public fw::Component {
  FW_COMPONENT(UiMidFrameChange)
 public:
  std::function<void()> change;
  void Update() override {
    if (change) change();
    change = nullptr;
  }
};
FW_REGISTER_COMPONENT(UiMidFrameChange)

namespace fw::testing {
namespace {

using UiSystemCanvases = UiFixture;

bool Lists(const UiSystem& ui, const GameObject* go) {
  const auto& e = ui.elements();
  return std::any_of(e.begin(), e.end(), [go](const ui::UiElement& x) { return x.object == go; });
}

// The canvas list is kept between frames; every way a canvas comes, goes or changes role must
// still reach the next layout.
TEST_F(UiSystemCanvases, LayoutFollowsCanvasesAddedRemovedAndSwitchedBetweenFrames) {
  GameObject* first = Panel("First", canvas, {0, 0}, {10, 10});
  ctx.Frames(2);
  ASSERT_TRUE(Lists(*ui, first));

  GameObject* late = ctx.Spawn("Late");
  GameObject* lateChild = Panel("LateChild", late, {0, 0}, {10, 10});
  struct Step {
    const char* what;
    std::function<void()> change;
    bool lateShown;
  } steps[] = {
      {"canvas added to an existing object", [&] { late->AddComponent<ui::Canvas>(); }, true},
      {"canvas switched off", [&] { late->GetComponent<ui::Canvas>()->SetEnabled(false); }, false},
      {"canvas switched on", [&] { late->GetComponent<ui::Canvas>()->SetEnabled(true); }, true},
      {"object deactivated", [&] { late->SetActive(false); }, false},
      {"object activated", [&] { late->SetActive(true); }, true},
      {"nested under another canvas", [&] { late->transform().SetParent(&canvas->transform()); }, true},
      {"destroyed", [&] { ctx.world().Destroy(late); }, false},
  };
  for (const Step& s : steps) {
    s.change();
    ctx.Frame();
    EXPECT_EQ(Lists(*ui, lateChild), s.lateShown) << s.what;
    EXPECT_TRUE(Lists(*ui, first)) << s.what;
  }
  // Nested, it is drawn once, as part of the outer canvas, not as a root of its own.
  ctx.world().Destroy(canvas);
  ctx.Frame();
  EXPECT_TRUE(ui->elements().empty());
}

struct LaidOut {
  const GameObject* object;
  const ui::Graphic* graphic;
  glm::vec2 min, max;
  glm::mat3 toScreen;
  float alpha;
  glm::vec4 clip;
  bool hasClip;
  bool operator==(const LaidOut&) const = default;
};

std::vector<LaidOut> Snapshot(const UiSystem& ui) {
  std::vector<LaidOut> out;
  for (const ui::UiElement& e : ui.elements())
    out.push_back({e.object, e.graphic, e.frame.rect.min, e.frame.rect.max, e.frame.toScreen, e.alpha, e.clip, e.hasClip});
  return out;
}

// Render reuses BeginFrame's layout only while nothing it read changed; whatever game code
// changes in its Update must be in the layout that is drawn that same frame.
TEST_F(UiSystemCanvases, ChangesBetweenTheFrameHooksAreLaidOutBeforeDrawing) {
  GameObject* panel = Panel("Panel", canvas, {10, 10}, {200, 100});
  GameObject* inner = Panel("Inner", panel, {5, 5}, {50, 50});
  GameObject* second = Panel("Second", canvas, {300, 10}, {40, 40});
  auto* rt = panel->GetComponent<ui::RectTransform>();
  auto* changer = ctx.Spawn("Game code")->AddComponent<UiMidFrameChange>();
  ctx.Frames(2);

  struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"size", [&] { rt->sizeDelta = {220, 90}; }},
      {"anchored position", [&] { rt->SetAnchoredPosition({30, 40}); }},
      {"pivot", [&] { rt->pivot = {0.5f, 0.5f}; }},
      {"anchors", [&] { rt->anchorMax = {0.5f, 0.5f}; }},
      {"transform position", [&] { panel->transform().SetLocalPosition({70, 80, 0}); }},
      {"transform scale", [&] { panel->transform().SetLocalScale({2, 2, 1}); }},
      {"canvas group added", [&] { panel->AddComponent<ui::CanvasGroup>()->alpha = 0.5f; }},
      {"canvas group alpha", [&] { panel->GetComponent<ui::CanvasGroup>()->alpha = 0.25f; }},
      {"canvas group off", [&] { panel->GetComponent<ui::CanvasGroup>()->SetEnabled(false); }},
      {"mask added", [&] { panel->AddComponent<ui::RectMask2D>(); }},
      {"mask off", [&] { panel->GetComponent<ui::RectMask2D>()->SetEnabled(false); }},
      {"child hidden", [&] { inner->SetActive(false); }},
      {"child shown", [&] { inner->SetActive(true); }},
      {"child added", [&] { Panel("Added", panel, {0, 0}, {5, 5}); }},
      {"siblings reordered", [&] { second->transform().SetSiblingIndex(0); }},
      {"graphic destroyed", [&] { ctx.world().Destroy(inner->GetComponent<ui::Image>()); }},
      {"child destroyed", [&] { ctx.world().Destroy(inner); }},
      {"screen resized", [&] { ctx.engine().screen().width = 1000; }},
      {"sorting order", [&] {
         ctx.Spawn("Top")->AddComponent<ui::Canvas>()->sortingOrder = 5;
       }},
      {"sorting order changed", [&] { canvas->GetComponent<ui::Canvas>()->sortingOrder = 9; }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    std::vector<LaidOut> before = Snapshot(*ui);
    changer->change = s.change;
    ctx.Frame();
    std::vector<LaidOut> drawn = Snapshot(*ui);
    ui->UpdateLayout();
    EXPECT_EQ(drawn, Snapshot(*ui)) << "the drawn layout is the current one";
    EXPECT_NE(before, drawn) << "the step changes the layout at all";
  }

  // A frame where nothing changes lays out once, not twice; one that only moves an element
  // (a speed needle) lays out that element's subtree again, not the whole screen.
  uint64_t layouts = ui->layoutCount(), partial = ui->partialLayoutCount();
  ctx.Frames(3);
  EXPECT_EQ(ui->layoutCount() - layouts, 3u);
  EXPECT_EQ(ui->partialLayoutCount(), partial);
  changer->change = [&] { second->transform().SetLocalPosition({320, 30, 0}); };
  ctx.Frame();
  EXPECT_EQ(ui->layoutCount() - layouts, 4u);
  EXPECT_EQ(ui->partialLayoutCount() - partial, 1u);
}

}  // namespace
}  // namespace fw::testing
