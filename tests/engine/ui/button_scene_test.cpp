/*
 * Loads menu scenes from JSON text and checks that taps on a button run the calls listed in its
 * onClick array. TapCounter supplies the methods those calls name, and the fixture's script queues
 * touches that ctx.Frames then plays. A scene must load before its objects are looked up, and
 * touches must be queued before the frames meant to carry them.
 */
#include <nlohmann/json.hpp>

#include "engine/core/type_info.h"
#include "engine/ui/button.h"
#include "ui_fixture.h"

// A scene component whose method the button's scene event calls.
class TapCounter : public fw::Component {
  FW_COMPONENT(TapCounter)
 public:
  int taps = 0;
  int added = 0;
  void Tap() { ++taps; }
  void Add(int n) { added += n; }
  // The strings given here are the names that a scene's "method" field uses, so renaming one
  // breaks the onClick entries in PlayButtonScene.
  static void Describe(fw::TypeBuilder<TapCounter>& t) { t.Method("Tap", &TapCounter::Tap).Method("Add", &TapCounter::Add); }
};
FW_REGISTER_COMPONENT(TapCounter)

namespace {

class ButtonSceneTest : public fw::testing::UiFixture {};

// The onClick entries cover a call without an argument, one with an int, and one with no
// "component" field. The canvas is 640x360 units, so the button runs from 320 - 80 = 240 to 400
// across and from 20 to 70 up, which scale 2 doubles to pixels.
nlohmann::json PlayButtonScene() {
  return nlohmann::json::parse(R"({"objects": [
    {"id": "game", "name": "Game", "components": [{"type": "TapCounter"}]},
    {"name": "Menu", "components": [
       {"type": "Canvas"},
       {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [640, 360]}],
     "children": [
       {"id": "popup", "name": "Popup", "components": [{"type": "RectTransform"}]},
       {"name": "Play", "components": [
          {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
           "anchoredPosition": [0, 20], "sizeDelta": [160, 50]},
          {"type": "Image", "sprite": {"path": "UI/button", "border": [32, 32, 32, 32]}, "imageType": "Sliced",
           "color": [0.3, 0.8, 0.4, 1]},
          {"type": "Button", "onClick": [
             {"target": "game", "component": "TapCounter", "method": "Tap"},
             {"target": "game", "component": "TapCounter", "method": "Add", "argument": 5},
             {"target": "popup", "method": "SetActive", "argument": false}]}]}]}]})");
}

TEST_F(ButtonSceneTest, OnClickFromSceneJsonCallsAComponentMethod) {
  auto doc = PlayButtonScene();
  auto loaded = ctx.Load(doc);
  ASSERT_TRUE(loaded) << loaded.error();
  auto* counter = ctx.world().FindObjectOfType<TapCounter>();
  fw::GameObject* popup = ctx.world().Find("Menu/Popup");
  ASSERT_TRUE(counter && popup);

  // The button spans x 480..800, y 40..140 on the 1280x720 screen (scale 2).
  script->AtFrame(0).Tap({640, 60});
  ctx.Frames(3);
  EXPECT_EQ(counter->taps, 1);
  EXPECT_EQ(counter->added, 5);
  EXPECT_FALSE(popup->activeSelf());

  // The x still lies within the button, so only the height can make this tap miss.
  script->AtFrame(0).Tap({640, 200});  // above it
  ctx.Frames(3);
  EXPECT_EQ(counter->taps, 1);
  EXPECT_FALSE(ui->drawList().commands.empty());
}

// A headless run builds no draw list; the layout that taps are tested against is still made.
TEST_F(ButtonSceneTest, WithoutADrawListTheButtonsStillAnswerTaps) {
  ui->SetBuildsDrawList(false);
  auto loaded = ctx.Load(PlayButtonScene());
  ASSERT_TRUE(loaded) << loaded.error();
  auto* counter = ctx.world().FindObjectOfType<TapCounter>();
  ASSERT_TRUE(counter);
  script->AtFrame(0).Tap({640, 60});
  ctx.Frames(3);
  EXPECT_EQ(counter->taps, 1);
  EXPECT_TRUE(ui->drawList().commands.empty());
}

TEST_F(ButtonSceneTest, BadUiFieldsNameTheFileAndPath) {
  auto doc = nlohmann::json::parse(R"({"objects": [{"name": "Bar", "components": [
    {"type": "RectTransform"}, {"type": "Image", "imageType": "Stretched"}]}]})");
  // Load gets parsed JSON and no path here, yet its error must name test.json and quote the
  // rejected value.
  auto loaded = ctx.Load(doc);
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().find("test.json"), std::string::npos);
  EXPECT_NE(loaded.error().find("Stretched"), std::string::npos) << loaded.error();
}

}  // namespace
