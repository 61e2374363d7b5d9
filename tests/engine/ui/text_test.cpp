#include "engine/ui/text.h"
#include "ui_fixture.h"

namespace {

using fw::ui::TextAnchor;

class TextTest : public fw::testing::UiFixture {
 protected:
  fw::ui::Text* MakeText(const std::string& s, glm::vec2 size = {400, 100}) {
    fw::GameObject* go = Rect("Label", canvas, {0, 0}, size);
    auto* t = go->AddComponent<fw::ui::Text>();
    t->text = s;
    t->fontSize = 20;
    return t;
  }
};

TEST_F(TextTest, GlyphQuadsAndMeasuredWidth) {
  auto* t = MakeText("Hi there");
  const auto& layout = t->Layout({400, 100}, 1.0f);
  EXPECT_EQ(layout.quads.size(), 7u);  // the space draws nothing
  EXPECT_EQ(layout.lineCount, 1);
  ASSERT_NE(layout.quads[0].texture, nullptr);
  for (const auto& q : layout.quads) {
    EXPECT_GT(q.max.x, q.min.x);
    EXPECT_GE(q.min.x, 0.0f);
    EXPECT_LE(q.max.y, 100.0f);  // upper-left: glyphs hang from the top
    EXPECT_GT(q.min.y, 60.0f);
  }

  float previous = 0;
  for (const char* s : {"1", "10", "100", "1000 coins", "1000 coins and more"}) {
    t->text = s;
    EXPECT_GT(t->preferredWidth(), previous) << s;
    previous = t->preferredWidth();
  }
  t->fontSize = 40;
  EXPECT_NEAR(t->preferredWidth(), previous * 2, 1.0f);

  t->text = "Caf\xc3\xa9 \xe2\x82\xac";  // "Café €" in UTF-8
  EXPECT_EQ(t->Layout({400, 100}, 1.0f).quads.size(), 5u);
  t->text = "bad \xff byte";
  EXPECT_EQ(t->Layout({400, 100}, 1.0f).quads.size(), 8u);  // shown as a replacement glyph
}

TEST_F(TextTest, WrappingAlignmentAndBestFit) {
  auto* t = MakeText("one two three four five six seven", {120, 200});
  EXPECT_GT(t->Layout({120, 200}, 1.0f).lineCount, 2);
  t->horizontalOverflow = fw::ui::HorizontalWrapMode::Overflow;
  EXPECT_EQ(t->Layout({120, 200}, 1.0f).lineCount, 1);

  // Truncate drops the lines below the box.
  t->horizontalOverflow = fw::ui::HorizontalWrapMode::Wrap;
  EXPECT_EQ(t->Layout({120, 30}, 1.0f).lineCount, 1);

  t->text = "99%";
  t->alignment = TextAnchor::LowerRight;
  const auto& right = t->Layout({120, 200}, 1.0f);
  EXPECT_NEAR(right.quads.back().max.x, 120.0f, 3.0f);
  EXPECT_LT(right.quads.front().min.y, 10.0f);
  t->alignment = TextAnchor::MiddleCenter;
  const auto& centred = t->Layout({120, 200}, 1.0f);
  float mid = (centred.quads.front().min.x + centred.quads.back().max.x) * 0.5f;
  EXPECT_NEAR(mid, 60.0f, 2.0f);

  t->text = "A long label that cannot fit at the largest size";
  t->bestFit = true;
  t->minSize = 8;
  t->maxSize = 60;
  const auto& fit = t->Layout({120, 60}, 1.0f);
  EXPECT_LT(t->shownFontSize(), 20);
  EXPECT_GE(t->shownFontSize(), 8);
  EXPECT_LE(fit.size.y, 60.0f);
  t->text = "Go";
  t->Layout({120, 60}, 1.0f);
  EXPECT_GT(t->shownFontSize(), 30);
}

TEST_F(TextTest, CanvasScaleRasterisesAtScreenSize) {
  auto* scaler = canvas->AddComponent<fw::ui::CanvasScaler>();
  scaler->uiScaleMode = fw::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {640, 360};  // scale 2
  auto* t = MakeText("Level 12");
  ui->UpdateLayout();
  ui->BuildDrawList();
  const auto& list = ui->drawList();
  ASSERT_FALSE(list.vertices.empty());
  ASSERT_EQ(list.commands.size(), 1u);
  // Glyphs of the 40 px atlas, drawn one texel per pixel.
  const auto& v = list.vertices;
  float texels = (v[2].uv.x - v[0].uv.x) * static_cast<float>(list.commands[0].texture->width);
  EXPECT_NEAR(v[2].position.x - v[0].position.x, texels, 1e-3f);
  // In canvas units the text measures the same at any scale.
  EXPECT_NEAR(t->Layout({400, 100}, 2.0f).size.x, t->preferredWidth(), 1.0f);
}

TEST_F(TextTest, MissingFontFallsBackToTheDefault) {
  auto* t = MakeText("still readable");
  t->font = "Fonts/NoSuchFont";
  EXPECT_GT(t->preferredWidth(), 0.0f);
  EXPECT_TRUE(ctx.log().Contains("Fonts/NoSuchFont"));
}

}  // namespace
