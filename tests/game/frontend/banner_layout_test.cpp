// Every control of every screen stays clear of the bottom banner, in landscape and in portrait:
// a button under the banner can neither be read nor pressed.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "game/platform/primary_ad_sdk.h"
#include "walk_support.h"

using frontend_test::WalkRun;

namespace {

struct ScreenRect {
  glm::vec2 min, max;
  // Rects that only touch (within a rounding of half a pixel) do not overlap.
  bool Overlaps(const ScreenRect& o) const {
    constexpr float e = 0.5f;
    return min.x + e < o.max.x && o.min.x + e < max.x && min.y + e < o.max.y && o.min.y + e < max.y;
  }
};

ScreenRect RectOf(const fw::ui::RectTransform& rt) {
  auto c = rt.GetScreenCorners();
  ScreenRect r{c[0], c[0]};
  for (const glm::vec2& p : c) r.min = glm::min(r.min, p), r.max = glm::max(r.max, p);
  return r;
}

// The banner where the ad overlay puts it: an anchored adaptive banner at the bottom of a canvas
// scaled like the overlay's.
ScreenRect BannerRect(WalkRun& run) {
  fw::World& world = run.engine().world();
  fw::GameObject* canvas = world.CreateObject("Banner Probe Canvas");
  canvas->AddComponent<fw::ui::Canvas>();
  auto* scaler = canvas->AddComponent<fw::ui::CanvasScaler>();
  scaler->uiScaleMode = fw::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1280, 720};
  scaler->matchWidthOrHeight = 0.5f;
  fw::GameObject* slot = world.CreateObject("Banner Probe", &canvas->transform());
  auto* rt = slot->AddComponent<fw::ui::RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0};
  glm::ivec2 size = BannerSizePixels(BannerSize::AnchoredAdaptive, 1280);
  rt->sizeDelta = {static_cast<float>(size.x), static_cast<float>(size.y)};
  run.Frames(1);
  return RectOf(*rt);
}

// The screens, and for the garage each tab's grid.
struct Screen {
  const char* panel;
  const char* grid = nullptr;
};
const Screen kScreens[] = {{"Main Menu"},  {"Gameplay"}, {"Selection Screen", "Skin Grid"}, {"Selection Screen", "Cycle Grid"},
                           {"Selection Screen", "Hand Grid"}, {"Skin Unlock"}, {"Win"}, {"Lose"}, {"Pause"}, {"Settings"},
                           {"No Internet"}, {"Rate Us"}};
const char* kGrids[] = {"Skin Grid", "Cycle Grid", "Hand Grid"};

}  // namespace

class BannerLayout : public ::testing::TestWithParam<glm::ivec2> {};

TEST_P(BannerLayout, NoButtonOfAnyScreenLiesUnderTheBanner) {
  glm::ivec2 size = GetParam();
  WalkRun run({.width = size.x, .height = size.y, .window = false, .prefs = {}});
  ScreenRect banner = BannerRect(run);
  ASSERT_GT(banner.max.y - banner.min.y, 1.0f);
  fw::GameObject* canvas = run.Find("Front End Canvas");
  ASSERT_NE(canvas, nullptr);
  for (const Screen& screen : kScreens) {
    for (size_t i = 0; i < canvas->transform().childCount(); ++i) {
      fw::GameObject* panel = canvas->transform().GetChild(i)->gameObject();
      panel->SetActive(panel->name == screen.panel);
    }
    if (screen.grid)
      for (const char* grid : kGrids) run.Find(grid)->SetActive(std::string(grid) == screen.grid);
    run.Frames(60);  // the panels' slide-in tweens
    int seen = 0;
    for (fw::ui::Button* b : run.engine().world().FindObjectsOfType<fw::ui::Button>()) {
      fw::GameObject* go = b->gameObject();
      if (!go->activeInHierarchy() || !go->transform().IsChildOf(&canvas->transform())) continue;
      auto* rt = go->GetComponent<fw::ui::RectTransform>();
      if (!rt) continue;
      ++seen;
      ScreenRect r = RectOf(*rt);
      EXPECT_FALSE(r.Overlaps(banner)) << screen.panel << (screen.grid ? std::string(" / ") + screen.grid : "") << ": \""
                                       << go->name << "\" spans y " << r.min.y << ".." << r.max.y << ", the banner y "
                                       << banner.min.y << ".." << banner.max.y << " at " << size.x << "x" << size.y;
    }
    EXPECT_GT(seen, 0) << screen.panel << " shows no button";
  }
}

// The race's 3D view is drawn in what the banner leaves, so the road ahead, the bars and the
// hands are never under it, with the view shaped like that area; the race screen's dials too.
TEST_P(BannerLayout, TheRaceViewAndItsDialsStayAboveTheBanner) {
  glm::ivec2 size = GetParam();
  WalkRun run({.width = size.x, .height = size.y, .window = false, .prefs = {}});
  ScreenRect banner = BannerRect(run);
  ASSERT_TRUE(run.Tap("Tap To Start"));
  run.Seconds(3);
  fw::Camera* cam = fw::Camera::main();
  ASSERT_NE(cam, nullptr);
  const glm::vec4 view = cam->ViewRect();
  EXPECT_GE(view.y + 0.5f, banner.max.y) << "the view's bottom, the banner's top";
  EXPECT_NEAR(view.y + view.w, static_cast<float>(size.y), 0.5f);
  EXPECT_NEAR(cam->ActualAspect(), view.z / view.w, 1e-4f);
  // The middle of the picture is the middle of what is seen.
  glm::vec3 ahead = cam->WorldToScreenPoint(cam->transform().position() + cam->transform().forward() * 10.0f);
  EXPECT_NEAR(ahead.y, view.y + view.w * 0.5f, 0.5f);
  for (const char* name : {"Speedometer", "Rank"}) {
    fw::GameObject* go = run.Find(name);
    ASSERT_NE(go, nullptr) << name;
    EXPECT_TRUE(go->activeInHierarchy()) << name;
    ScreenRect r = RectOf(*go->GetComponent<fw::ui::RectTransform>());
    EXPECT_FALSE(r.Overlaps(banner)) << name << " spans y " << r.min.y << ".." << r.max.y;
  }
}

INSTANTIATE_TEST_SUITE_P(LandscapeAndPortrait, BannerLayout, ::testing::Values(glm::ivec2(1280, 720), glm::ivec2(1080, 2400)),
                         [](const auto& info) { return std::to_string(info.param.x) + "x" + std::to_string(info.param.y); });
