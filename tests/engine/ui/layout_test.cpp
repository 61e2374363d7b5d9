/*
 * Checks the numbers behind UI layout: canvas scale, screen rectangles, native sprite size and
 * draw order. Most tests set fields on a RectTransform and read its screen corners straight away,
 * without running a frame, so those results must follow the current fields and screen size. Only
 * the draw order test needs UpdateLayout, and then BuildDrawList, because it reads the stored
 * element and vertex lists.
 */
#include <cmath>

#include "engine/ui/canvas_group.h"
#include "ui_fixture.h"

namespace {

using fw::ui::CanvasScaler;
using fw::ui::RectTransform;

TEST(CanvasScaling, ScaleFollowsTheReferenceResolution) {
  struct Case {
    CanvasScaler::ScaleMode mode;
    CanvasScaler::ScreenMatchMode match;
    float matchWidthOrHeight;
    glm::vec2 screen;
    float expected;
  };
  using M = CanvasScaler::ScaleMode;
  using S = CanvasScaler::ScreenMatchMode;
  // At 1600x600 the width ratio is 1600 / 800 = 2 and the height ratio 600 / 600 = 1. Expand takes
  // the smaller and Shrink the larger. A match of 0.5 blends them as powers, 2^0.5 * 1^0.5, which
  // gives sqrt(2) and not the average 1.5.
  const Case cases[] = {
      {M::ScaleWithScreenSize, S::MatchWidthOrHeight, 0.0f, {1600, 1200}, 2.0f},
      {M::ScaleWithScreenSize, S::MatchWidthOrHeight, 0.0f, {1600, 600}, 2.0f},  // width rules
      {M::ScaleWithScreenSize, S::MatchWidthOrHeight, 1.0f, {1600, 600}, 1.0f},  // height rules
      {M::ScaleWithScreenSize, S::MatchWidthOrHeight, 0.5f, {1600, 600}, std::sqrt(2.0f)},
      {M::ScaleWithScreenSize, S::Expand, 0.0f, {1600, 600}, 1.0f},
      {M::ScaleWithScreenSize, S::Shrink, 0.0f, {1600, 600}, 2.0f},
      {M::ConstantPixelSize, S::MatchWidthOrHeight, 0.0f, {1600, 600}, 1.5f},
  };
  for (const Case& c : cases) {
    fw::testing::TestContext ctx;
    ctx.engine().screen().width = static_cast<int>(c.screen.x);
    ctx.engine().screen().height = static_cast<int>(c.screen.y);
    auto* go = ctx.Spawn("Canvas");
    auto* canvas = go->AddComponent<fw::ui::Canvas>();
    auto* scaler = go->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = c.mode;
    scaler->screenMatchMode = c.match;
    scaler->matchWidthOrHeight = c.matchWidthOrHeight;
    scaler->referenceResolution = {800, 600};
    // Set for every case, so the ScaleWithScreenSize rows also prove that they ignore it.
    scaler->scaleFactor = 1.5f;
    EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-5f) << "screen " << c.screen.x << "x" << c.screen.y;
    // The canvas always covers the screen exactly.
    fw::ui::UiFrame f = canvas->RootFrame();
    EXPECT_NEAR(f.ToScreen(f.rect.max).x, c.screen.x, 1e-3f);
    EXPECT_NEAR(f.ToScreen(f.rect.max).y, c.screen.y, 1e-3f);
  }
}

class LayoutTest : public fw::testing::UiFixture {};

TEST_F(LayoutTest, AnchorsPivotAndSizeGiveScreenRectangles) {
  auto* scaler = canvas->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {640, 360};  // scale 2 on 1280x720

  // Stretched over the whole canvas with a 10-unit margin.
  auto* frameGo = ctx.Spawn("Frame", &canvas->transform());
  auto* frame = frameGo->AddComponent<RectTransform>();
  frame->anchorMin = {0, 0};
  frame->anchorMax = {1, 1};
  // With stretched anchors the size is the anchor span plus sizeDelta: 640 - 20 = 620 by 360 - 20
  // = 340 units. That leaves 10 units, or 20 px, on each side.
  frame->sizeDelta = {-20, -20};
  auto corners = frame->GetScreenCorners();
  EXPECT_EQ(corners[0], glm::vec2(20, 20));
  EXPECT_EQ(corners[2], glm::vec2(1260, 700));

  // A 50x30 badge in the frame's top-right corner, 5 units in.
  auto* badgeGo = ctx.Spawn("Badge", &frameGo->transform());
  auto* badge = badgeGo->AddComponent<RectTransform>();
  badge->anchorMin = badge->anchorMax = {1, 1};
  badge->pivot = {1, 1};
  badge->sizeDelta = {50, 30};
  // The frame's top-right corner is at (1260, 700) px. Five units in is 10 px, giving (1250, 690),
  // and the 100x60 px badge then starts at (1150, 630).
  badge->SetAnchoredPosition({-5, -5});
  corners = badge->GetScreenCorners();
  EXPECT_EQ(corners[2], glm::vec2(1250, 690));
  EXPECT_EQ(corners[0], glm::vec2(1150, 630));

  // A bigger screen keeps the badge in its corner.
  ctx.engine().screen().width = 1920;
  ctx.engine().screen().height = 1080;  // scale 3
  // The frame's 10-unit margin and the badge's 5 make 15 units, or 45 px at scale 3.
  corners = badge->GetScreenCorners();
  EXPECT_EQ(corners[2], glm::vec2(1920 - 45, 1080 - 45));
}

TEST_F(LayoutTest, TransformMovesRotationAndScaleAgreeWithTheRect) {
  auto* go = Rect("Needle", canvas, {0, 0}, {20, 100});
  auto* rt = go->GetComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
  rt->pivot = {0.5f, 0.0f};
  rt->SetAnchoredPosition({0, 0});
  // Local position is relative to the parent's pivot (the canvas centre).
  EXPECT_EQ(rt->localPosition(), glm::vec2(0, 0));
  rt->SetLocalPosition({30, -10});
  EXPECT_EQ(rt->anchoredPosition(), glm::vec2(30, -10));
  // A move through the Transform (as a tween would do) is picked up.
  go->transform().SetLocalPosition({-40, 0, 0});
  EXPECT_EQ(rt->anchoredPosition(), glm::vec2(-40, 0));
  EXPECT_EQ(rt->GetScreenCorners()[0], glm::vec2(640 - 40 - 10, 360));

  // Rotating by -90 degrees about z swings the needle's tip from up to the right.
  rt->SetAnchoredPosition({0, 0});
  go->transform().SetLocalEulerAngles({0, 0, -90});
  auto c = rt->GetScreenCorners();
  // The corner is (-10, 100) from the pivot; turning it by -90 degrees gives (100, 10).
  EXPECT_NEAR(c[1].x, 640 + 100, 1e-3f);  // top-left corner, now at the right
  EXPECT_NEAR(c[1].y, 360 + 10, 1e-3f);
  // The turned needle covers about x 640..740, y 350..370, so hit tests must use the rotated shape
  // and not the upright one.
  EXPECT_TRUE(rt->ContainsScreenPoint({640 + 90, 360}));
  EXPECT_FALSE(rt->ContainsScreenPoint({640, 360 + 90}));
  go->transform().SetLocalEulerAngles({0, 0, 0});
  go->transform().SetLocalScale({2, 2, 1});
  EXPECT_EQ(rt->GetScreenCorners()[2], glm::vec2(640 + 20, 360 + 200));
}

TEST_F(LayoutTest, SetNativeSizeTakesTheSpritePixels) {
  auto* go = Rect("Icon", canvas, {0, 0}, {10, 10});
  auto* rt = go->GetComponent<RectTransform>();
  rt->anchorMax = {1, 1};  // stretched: native size joins the anchors
  auto* image = go->AddComponent<fw::ui::Image>();
  image->sprite = fw::ui::Sprite("UI/coin");
  // Once the anchors are joined, sizeDelta alone is the size, so it can hold the picture's pixels
  // directly.
  image->SetNativeSize();
  EXPECT_EQ(rt->sizeDelta, glm::vec2(128, 128));
  EXPECT_EQ(rt->anchorMax, rt->anchorMin);

  auto pixels = std::make_shared<fw::Image>();
  pixels->width = 40;
  pixels->height = 24;
  pixels->rgba.assign(40 * 24 * 4, 255);
  image->SetSprite(fw::ImagePtr(pixels));
  image->SetNativeSize();
  EXPECT_EQ(rt->rect().size(), glm::vec2(40, 24));

  image->SetSprite(fw::ui::Sprite("UI/no_such_picture"));
  // A picture that can't be found is logged, and the size from the previous sprite stays.
  image->SetNativeSize();
  EXPECT_TRUE(ctx.log().Contains("UI/no_such_picture"));
  EXPECT_EQ(rt->sizeDelta, glm::vec2(40, 24));
}

TEST_F(LayoutTest, DrawOrderFollowsHierarchyAndCanvasSortOrder) {
  auto* back = Panel("Back", canvas, {0, 0}, {100, 100});
  Panel("Front", canvas, {0, 0}, {100, 100});
  Panel("Child", back, {0, 0}, {10, 10});
  auto* overlay = ctx.Spawn("Overlay");
  overlay->AddComponent<fw::ui::Canvas>()->sortingOrder = -1;  // newer, but drawn first
  Panel("Under", overlay, {0, 0}, {100, 100});
  ui->UpdateLayout();
  std::vector<std::string> order;
  for (const auto& e : ui->elements())
    if (e.graphic) order.push_back(e.object->name);
  EXPECT_EQ(order, (std::vector<std::string>{"Under", "Back", "Child", "Front"}));

  // Hidden and faded subtrees.
  back->SetActive(false);
  canvas->AddComponent<fw::ui::CanvasGroup>()->alpha = 0.5f;
  ui->UpdateLayout();
  ui->BuildDrawList();
  EXPECT_EQ(ui->drawList().vertices.size(), 8u);  // Under and Front
  // Under is drawn first, so the last vertex belongs to Front, the one visible panel below the
  // faded canvas.
  EXPECT_FLOAT_EQ(ui->drawList().vertices.back().color.a, 0.5f);
}

}  // namespace
