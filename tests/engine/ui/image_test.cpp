#include <cmath>

#include "ui_fixture.h"

namespace {

using fw::ui::FillMethod;
using fw::ui::ImageType;

class ImageTest : public fw::testing::UiFixture {
 protected:
  // A 200x100 filled image with its bottom-left corner at (100, 100) of the screen.
  fw::ui::Image* MakeImage() {
    fw::GameObject* go = Panel("Bar", canvas, {100, 100}, {200, 100});
    auto* image = go->GetComponent<fw::ui::Image>();
    auto pixels = std::make_shared<fw::Image>();
    pixels->width = 64;
    pixels->height = 32;
    pixels->rgba.assign(64 * 32 * 4, 255);
    image->SetSprite(fw::ImagePtr(pixels));
    image->type = ImageType::Filled;
    return image;
  }
  const fw::UiDrawList& Draw() {
    ui->UpdateLayout();
    ui->BuildDrawList();
    return ui->drawList();
  }
  static glm::vec4 Bounds(const fw::UiDrawList& list) {  // min x, min y, max x, max y
    glm::vec4 b(1e9f, 1e9f, -1e9f, -1e9f);
    for (const auto& v : list.vertices) b = {std::min(b.x, v.position.x), std::min(b.y, v.position.y),
                                             std::max(b.z, v.position.x), std::max(b.w, v.position.y)};
    return b;
  }
  static float Area(const fw::UiDrawList& list) {
    float area = 0;
    for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
      glm::vec2 a = list.vertices[list.indices[i]].position, b = list.vertices[list.indices[i + 1]].position,
                c = list.vertices[list.indices[i + 2]].position;
      area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
  }
};

TEST_F(ImageTest, LinearFillsCutTheQuadAndItsTextureCoordinates) {
  struct Case {
    FillMethod method;
    int origin;
    float amount;
    glm::vec4 bounds;  // screen min x, min y, max x, max y
    glm::vec2 uAt;     // u range (horizontal) or v range (vertical) of the visible part
  };
  const Case cases[] = {
      {FillMethod::Horizontal, 0, 0.25f, {100, 100, 150, 200}, {0.0f, 0.25f}},
      {FillMethod::Horizontal, 1, 0.25f, {250, 100, 300, 200}, {0.75f, 1.0f}},
      {FillMethod::Vertical, 0, 0.5f, {100, 100, 300, 150}, {1.0f, 0.5f}},  // v = 1 at the bottom row
      {FillMethod::Vertical, 1, 0.5f, {100, 150, 300, 200}, {0.5f, 0.0f}},
  };
  auto* image = MakeImage();
  for (const Case& c : cases) {
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->SetFillAmount(c.amount);
    const auto& list = Draw();
    ASSERT_EQ(list.vertices.size(), 4u);
    EXPECT_EQ(Bounds(list), c.bounds);
    const auto& v0 = list.vertices[0];  // bottom-left corner
    const auto& v2 = list.vertices[2];  // top-right corner
    if (c.method == FillMethod::Horizontal) {
      EXPECT_FLOAT_EQ(v0.uv.x, c.uAt.x);
      EXPECT_FLOAT_EQ(v2.uv.x, c.uAt.y);
    } else {
      EXPECT_FLOAT_EQ(v0.uv.y, c.uAt.x);
      EXPECT_FLOAT_EQ(v2.uv.y, c.uAt.y);
    }
  }
  image->SetFillAmount(0.0f);
  EXPECT_TRUE(Draw().vertices.empty());
  image->SetFillAmount(7.0f);
  EXPECT_EQ(image->fillAmount, 1.0f);
}

TEST_F(ImageTest, RadialFillSweepsFromItsOrigin) {
  struct Case {
    int origin;
    bool clockwise;
    float amount;
    glm::vec4 bounds;
  };
  // The rectangle spans x 100..300, y 100..200, centre (200, 150).
  const Case cases[] = {
      {2, true, 0.25f, {200, 150, 300, 200}},   // from the top, clockwise: the top-right quarter
      {2, false, 0.25f, {100, 150, 200, 200}},  // counter-clockwise: top-left
      {0, true, 0.25f, {100, 100, 200, 150}},   // from the bottom, clockwise: bottom-left
      {1, true, 0.5f, {100, 100, 300, 150}},    // from the right, half: the lower half
      {3, true, 0.125f, {100, 150, 200, 200}},  // from the left, an eighth: up to the top-left corner
      {2, true, 0.75f, {100, 100, 300, 200}},
  };
  auto* image = MakeImage();
  image->fillMethod = FillMethod::Radial360;
  for (const Case& c : cases) {
    image->fillOrigin = c.origin;
    image->fillClockwise = c.clockwise;
    image->SetFillAmount(c.amount);
    const auto& list = Draw();
    glm::vec4 b = Bounds(list);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(b[i], c.bounds[i], 1e-3f) << "origin " << c.origin << " amount " << c.amount;
    // Swept area: the fraction of the rectangle, since corners sit at 45 degrees of its unit square.
    EXPECT_NEAR(Area(list), 200.0f * 100.0f * c.amount, 1.0f) << "origin " << c.origin << " amount " << c.amount;
    // Texture coordinates follow the positions.
    for (const auto& v : list.vertices) {
      EXPECT_NEAR(v.uv.x, (v.position.x - 100) / 200, 1e-4f);
      EXPECT_NEAR(v.uv.y, 1 - (v.position.y - 100) / 100, 1e-4f);
    }
  }
}

TEST_F(ImageTest, SlicedKeepsBordersAndPreserveAspectFits) {
  auto* image = MakeImage();
  image->type = ImageType::Sliced;
  image->sprite.border = {8, 8, 8, 8};
  const auto& list = Draw();
  ASSERT_EQ(list.vertices.size(), 9u * 4u);
  // The bottom-left corner piece stays 8x8 pixels and takes the sprite's corner texels.
  EXPECT_EQ(list.vertices[2].position, glm::vec2(108, 108));
  EXPECT_FLOAT_EQ(list.vertices[2].uv.x, 8.0f / 64.0f);
  EXPECT_FLOAT_EQ(list.vertices[2].uv.y, 1.0f - 8.0f / 32.0f);

  image->type = ImageType::Simple;
  image->preserveAspect = true;  // a 2:1 picture in a 2:1 box keeps it; make the box square
  image->GetComponent<fw::ui::RectTransform>()->sizeDelta = {100, 100};
  EXPECT_EQ(Bounds(Draw()), glm::vec4(100, 100, 200, 150));  // pivot at the bottom left
}

}  // namespace

// Scene files animate a bar's fill by tween id like any transform.
TEST_F(ImageTest, FillKindTweensTheFillAmountFromASceneFile) {
  auto doc = nlohmann::json::parse(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Bar", "components": [{"type": "RectTransform"},
      {"type": "Image", "imageType": "Filled", "fillAmount": 0},
      {"type": "TweenAnimation", "tweenId": "fill", "kind": "fill", "endValue": 1, "duration": 1, "ease": "Linear",
       "autoPlay": true}]}]}]})");
  auto loaded = ctx.Load(doc);
  ASSERT_TRUE(loaded) << loaded.error();
  auto* image = ctx.world().Find("Canvas/Bar")->GetComponent<fw::ui::Image>();
  ctx.Seconds(0.5);
  EXPECT_NEAR(image->fillAmount, 0.5f, 0.05f);
  ctx.Seconds(0.6);
  EXPECT_FLOAT_EQ(image->fillAmount, 1.0f);
}
