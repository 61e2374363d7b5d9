// The race progress bar stays clear of the race view's top controls and inside the screen, in
// landscape and in portrait, wherever its markers stand.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "walk_support.h"

using frontend_test::WalkRun;

namespace {

// An axis-aligned box in screen coordinates, the same units as the run's width and height.
struct ScreenRect {
  glm::vec2 min, max;
  // Boxes overlap only when they intersect on both axes by more than half a unit, so touching
  // edges and rounding pass: a box ending at x 100 and one starting at 99.6 do not overlap.
  bool Overlaps(const ScreenRect& o) const {
    constexpr float e = 0.5f;
    return min.x + e < o.max.x && o.min.x + e < max.x && min.y + e < o.max.y && o.min.y + e < max.y;
  }
};

// Grows the box from the first corner over the rest, so the corners' order does not matter. The
// object must carry a RectTransform.
ScreenRect RectOf(fw::GameObject& go) {
  auto c = go.GetComponent<fw::ui::RectTransform>()->GetScreenCorners();
  ScreenRect r{c[0], c[0]};
  for (const glm::vec2& p : c) r.min = glm::min(r.min, p), r.max = glm::max(r.max, p);
  return r;
}

class RaceProgressLayout : public ::testing::TestWithParam<glm::ivec2> {};

TEST_P(RaceProgressLayout, ClearOfTheTopControlsAndOnScreen) {
  glm::ivec2 size = GetParam();
  WalkRun run({.width = size.x, .height = size.y, .window = false, .prefs = {}});
  // Into the race as a player gets there: the top controls slide in with the gameplay screen.
  run.Frames(2);
  ASSERT_TRUE(run.Tap("Tap To Start"));
  run.Seconds(3);
  fw::GameObject* top = run.Find("Gameplay Top");
  fw::GameObject* bar = run.Find("Race Progress");
  ASSERT_TRUE(top && bar);
  fw::GameObject* ghost = bar->transform().Find("Ghost Marker")->gameObject();
  // Switched on by hand, so that it is measured whatever state the race left it in.
  ghost->SetActive(true);
  std::vector<fw::GameObject*> hud = {run.Find("Debug Corner")};
  for (const char* name : {"Rank", "Pause Button", "Shop Button"}) hud.push_back(top->transform().Find(name)->gameObject());
  // A margin such as the other controls keep from the screen's edges.
  const float margin = 16;
  // The two ends of the bar are the extremes: a marker anchored at any share between them stays
  // between these two places.
  for (float progress : {0.0f, 1.0f}) {
    for (const char* marker : {"Player Marker", "Ghost Marker"}) {
      auto* rt = bar->transform().Find(marker)->gameObject()->GetComponent<fw::ui::RectTransform>();
      // Equal min and max anchors pin the marker to one point of the bar without stretching it.
      rt->SetAnchors({progress, 0.5f}, {progress, 0.5f});
    }
    run.Frames(2);
    for (const char* part : {"Race Progress", "Player Marker", "Ghost Marker"}) {
      fw::GameObject* go = std::string(part) == "Race Progress" ? bar : bar->transform().Find(part)->gameObject();
      ScreenRect r = RectOf(*go);
      SCOPED_TRACE(std::string(part) + " at " + std::to_string(progress) + ", " + std::to_string(size.x) + "x" +
                   std::to_string(size.y) + ": x " + std::to_string(r.min.x) + ".." + std::to_string(r.max.x) + ", y " +
                   std::to_string(r.min.y) + ".." + std::to_string(r.max.y));
      // At 1280x720 the box must lie within 16..1264 across and 16..704 in height.
      EXPECT_TRUE(r.min.x >= margin && r.max.x <= size.x - margin && r.min.y >= margin && r.max.y <= size.y - margin);
      for (fw::GameObject* other : hud) EXPECT_FALSE(r.Overlaps(RectOf(*other))) << "over " << other->name;
    }
  }
}

// Names each case by its size, such as 1280x720.
INSTANTIATE_TEST_SUITE_P(LandscapeAndPortrait, RaceProgressLayout, ::testing::Values(glm::ivec2(1280, 720), glm::ivec2(1080, 2400)),
                         [](const auto& info) { return std::to_string(info.param.x) + "x" + std::to_string(info.param.y); });

}  // namespace
