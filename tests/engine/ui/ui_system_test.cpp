#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ui_fixture.h"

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

}  // namespace
}  // namespace fw::testing
