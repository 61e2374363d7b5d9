#include <SDL2/SDL_gamecontroller.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/type_info.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/pointer_handlers.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "ui_fixture.h"

// Writes every pointer event it gets into a shared log.
class PointerProbe : public fw::Component,
                     public fw::ui::IPointerDownHandler,
                     public fw::ui::IPointerUpHandler,
                     public fw::ui::IPointerClickHandler,
                     public fw::ui::IBeginDragHandler,
                     public fw::ui::IDragHandler,
                     public fw::ui::IEndDragHandler {
  FW_COMPONENT(PointerProbe)
 public:
  // Not owned. It must be set before the first event, since Write dereferences it without a check;
  // Probe sets it right after adding the component.
  std::vector<std::string>* log = nullptr;
  void Write(const std::string& what) { log->push_back(gameObject()->name + "." + what); }
  void OnPointerDown(fw::ui::PointerEventData&) override { Write("down"); }
  void OnPointerUp(fw::ui::PointerEventData&) override { Write("up"); }
  void OnPointerClick(fw::ui::PointerEventData&) override { Write("click"); }
  void OnBeginDrag(fw::ui::PointerEventData&) override { Write("begin"); }
  // A whole float prints without a decimal point, so a 20 px step is logged as "drag20".
  void OnDrag(fw::ui::PointerEventData& e) override { Write(fmt::format("drag{}", e.delta.x)); }
  void OnEndDrag(fw::ui::PointerEventData&) override { Write("end"); }
};
FW_REGISTER_COMPONENT(PointerProbe)

namespace {

class EventSystemTest : public fw::testing::UiFixture {
 protected:
  std::vector<std::string> log;
  PointerProbe* Probe(fw::GameObject* go) {
    auto* p = go->AddComponent<PointerProbe>();
    p->log = &log;
    return p;
  }
};

TEST_F(EventSystemTest, RaycastsFindTheTopmostLiveTarget) {
  // Back spans x 0..400, front x 200..600, both y 0..300; the probe point is in the overlap.
  fw::GameObject* back = Panel("Back", canvas, {0, 0}, {400, 300});
  fw::GameObject* front = Panel("Front", canvas, {200, 0}, {400, 300});
  const glm::vec2 overlap(300, 100), backOnly(100, 100), outside(900, 100);
  // Layout is redone before each raycast so that the change a case has just made is seen.
  auto hit = [&](glm::vec2 p) {
    ui->UpdateLayout();
    fw::GameObject* go = ui->Raycast(p);
    return go ? go->name : std::string("-");
  };
  EXPECT_EQ(hit(overlap), "Front");
  EXPECT_EQ(hit(backOnly), "Back");
  EXPECT_EQ(hit(outside), "-");

  struct Case {
    const char* what;
    // set(false) must undo set(true) completely, because the cases share one front panel and the
    // next one starts from what is left.
    std::function<void(bool)> set;  // true: let touches through the front panel
  };
  auto* image = front->GetComponent<fw::ui::Image>();
  const Case passThrough[] = {
      {"inactive", [&](bool on) { front->SetActive(!on); }},
      {"disabled graphic", [&](bool on) { image->SetEnabled(!on); }},
      {"raycastTarget off", [&](bool on) { image->raycastTarget = !on; }},
      {"group not blocking",
       [&](bool on) {
         auto* g = front->GetComponent<fw::ui::CanvasGroup>();
         if (!g) g = front->AddComponent<fw::ui::CanvasGroup>();
         // The group stays on the panel after this case, so only blocksRaycasts going back to true
         // makes Front a target again.
         g->blocksRaycasts = !on;
       }},
      {"invisible but still a target", [&](bool on) { image->color.a = on ? 0.0f : 1.0f; }},
  };
  for (const Case& c : passThrough) {
    c.set(true);
    std::string expected = std::string(c.what) == "invisible but still a target" ? "Front" : "Back";
    EXPECT_EQ(hit(overlap), expected) << c.what;
    c.set(false);
    EXPECT_EQ(hit(overlap), "Front") << c.what;
  }

  // A panel inside an inactive parent is out too; a higher canvas wins over everything.
  fw::GameObject* child = Panel("Child", back, {0, 0}, {50, 50});
  EXPECT_EQ(hit({10, 10}), "Child");
  back->SetActive(false);
  // The point is left of Front, which starts at x 200, so losing both Child and Back leaves
  // nothing to hit.
  EXPECT_EQ(hit({10, 10}), "-");
  fw::GameObject* top = ctx.Spawn("Top");
  top->AddComponent<fw::ui::Canvas>()->sortingOrder = 5;
  // Spans x 250..350, y 50..150 and so covers the overlap point, where Front would otherwise win.
  Panel("Popup", top, {250, 50}, {100, 100});
  EXPECT_EQ(hit(overlap), "Popup");
  (void)child;
}

TEST_F(EventSystemTest, TapClicksAndDragReportsItsDelta) {
  Probe(Panel("A", canvas, {0, 0}, {400, 300}));
  Probe(Panel("B", canvas, {500, 0}, {300, 300}));
  script->AtFrame(0).Tap({100, 100});
  script->AtFrame(3).Drag({100, 100}, {160, 100}, 3);   // 20 px a frame, past the 10 px threshold
  // The whole 500 px move arrives with the release, yet begin and drag must still come before up
  // and end.
  script->AtFrame(10).TouchDown({100, 100}).AtFrame(11).TouchUp({600, 100});  // slid from A to B
  ctx.Frames(14);
  const std::vector<std::string> expected = {
      "A.down", "A.up",    "A.click",                                      // tap
      "A.down", "A.begin", "A.drag20", "A.drag20", "A.drag20", "A.up", "A.end",  // a drag is no click
      "A.down", "A.begin", "A.drag500", "A.up", "A.end",                   // B hears nothing
  };
  EXPECT_EQ(log, expected);
}

TEST_F(EventSystemTest, EventsBubbleFromALabelToItsButton) {
  fw::GameObject* buttonGo = Panel("Button", canvas, {0, 0}, {200, 80});
  auto* button = buttonGo->AddComponent<fw::ui::Button>();
  int clicks = 0;
  button->onClick.AddListener(fw::Ref<fw::Object>(button), [&] { ++clicks; });
  fw::GameObject* label = Rect("Label", buttonGo, {0, 0}, {200, 80});
  // The label covers the whole button and is drawn after it, so the press lands on the label and
  // has to climb to its parent.
  label->AddComponent<fw::ui::Text>()->text = "Play";

  script->AtFrame(0).Tap({50, 40});
  ctx.Frames(3);
  EXPECT_EQ(clicks, 1);
  // Press and release share a frame, and x 700 is past the button's right edge at 200, so no click
  // may follow.
  script->AtFrame(0).TouchDown({50, 40}).AtFrame(0).TouchUp({700, 40});  // released off the button
  ctx.Frames(3);
  EXPECT_EQ(clicks, 1);

  // Pressed tint while held, disabled tint and no clicks when not interactable (also through a group).
  auto* image = buttonGo->GetComponent<fw::ui::Image>();
  script->AtFrame(0).TouchDown({50, 40});
  ctx.Frame();
  EXPECT_EQ(image->tint(), button->pressedColor);
  EXPECT_TRUE(ui->eventSystem().IsPointerOverUI(0));
  EXPECT_TRUE(fw::ui::EventSystem::current()->IsPointerOverUI());
  // This release completes the press held above, which is why the count goes up without a new tap.
  script->AtFrame(0).TouchUp({50, 40});
  ctx.Frames(2);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(image->tint(), button->normalColor);

  button->SetEnabled(false);  // a disabled component hears nothing
  script->AtFrame(0).Tap({50, 40});
  ctx.Frames(3);
  EXPECT_EQ(clicks, 2);
  button->SetEnabled(true);

  // The group sits on the canvas, so its flag has to reach the button through the hierarchy.
  canvas->AddComponent<fw::ui::CanvasGroup>()->interactable = false;
  script->AtFrame(0).Tap({50, 40});
  ctx.Frames(3);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(image->tint(), button->disabledColor);

  // Touches off the UI are the game's.
  script->AtFrame(0).TouchDown({900, 500});
  ctx.Frame();
  EXPECT_FALSE(ui->eventSystem().IsPointerOverUI(0));
  EXPECT_FALSE(ui->eventSystem().IsPointerOverUI());
}

TEST_F(EventSystemTest, SliderFollowsTheFingerFromThePress) {
  // A 0..10 whole-number slider over x 100..300 with a fill inside it.
  fw::GameObject* go = Panel("Slider", canvas, {100, 100}, {200, 40});
  fw::GameObject* fill = Rect("Fill", go, {0, 0}, {0, 0});
  auto* fillRt = fill->GetComponent<fw::ui::RectTransform>();
  auto* slider = go->AddComponent<fw::ui::Slider>();
  slider->fillRect = fw::Ref<fw::ui::RectTransform>(fillRt);
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  std::vector<float> values;
  slider->AddValueListener(fw::Ref<fw::Object>(slider), [&](float v) { values.push_back(v); });

  // No drag threshold: the first 4 px of movement already count.
  script->AtFrame(0).TouchDown({150, 120}).AtFrame(1).TouchMove({154, 120}).AtFrame(2).TouchMove({290, 120});
  script->AtFrame(3).TouchMove({500, 120}).AtFrame(4).TouchUp({500, 120});
  ctx.Frames(6);
  EXPECT_EQ(values, (std::vector<float>{3, 10}));  // 2.5 rounds to 3; 2.7 stays 3; then past the end
  EXPECT_EQ(slider->value(), 10);
  EXPECT_EQ(fillRt->anchorMax.x, 1.0f);
  // The fill's right anchor is the value as a share of the range, 5 / 10 here, and it must move
  // even though no listener is called.
  slider->SetValueWithoutNotify(5);
  EXPECT_EQ(values.size(), 2u);
  EXPECT_FLOAT_EQ(fillRt->anchorMax.x, 0.5f);
}

}  // namespace

namespace {

// Keys and a pad reach every button a finger could: the arrows and the d-pad move a focus to
// the nearest button that way, Return and the pad's A press it; a button under a panel, one
// that is not navigable and all of them while navigation is off are passed by.
TEST_F(EventSystemTest, KeysAndPadsMoveAFocusOverTheReachableButtonsAndPressIt) {
  std::map<std::string, int> clicks;
  auto button = [&](const std::string& name, glm::vec2 pos) {
    fw::GameObject* go = Panel(name, canvas, pos, {200, 80});
    auto* b = go->AddComponent<fw::ui::Button>();
    b->onClick.AddListener(fw::Ref<fw::Object>(b), [&clicks, name] { ++clicks[name]; });
    return b;
  };
  button("A", {100, 500});
  button("B", {400, 500});
  button("Covered", {700, 500});
  button("C", {100, 200});
  button("NotNavigable", {400, 200})->navigable = false;
  Panel("Overlay", canvas, {650, 450}, {300, 200});  // over "Covered"
  fw::ui::EventSystem& events = ui->eventSystem();
  auto focus = [&] { return events.focused() ? events.focused()->name : std::string("-"); };
  auto key = [&](SDL_Scancode k) {
    script->AtFrame(0).KeyDown(k).AtFrame(1).KeyUp(k);
    ctx.Frames(2);
  };
  auto pad = [&](int button) {
    fw::InputEvent down;
    down.type = fw::InputEventType::PadButtonDown;
    down.id = 7;
    down.code = button;
    fw::InputEvent up = down;
    up.type = fw::InputEventType::PadButtonUp;
    script->AtFrame(0).Event(down).AtFrame(1).Event(up);
    ctx.Frames(2);
  };

  ctx.Frame();
  EXPECT_EQ(focus(), "-");
  struct Step {
    std::function<void()> press;
    const char* focus;
  };
  const Step steps[] = {
      {[&] { key(SDL_SCANCODE_RIGHT); }, "A"},  // the first press focuses the top-left button
      {[&] { key(SDL_SCANCODE_RIGHT); }, "B"},
      {[&] { key(SDL_SCANCODE_RIGHT); }, "B"},  // "Covered" is under the overlay
      {[&] { key(SDL_SCANCODE_DOWN); }, "C"},   // "NotNavigable" is passed by
      {[&] { key(SDL_SCANCODE_RETURN); }, "C"},
      {[&] { pad(SDL_CONTROLLER_BUTTON_DPAD_UP); }, "A"},
      {[&] { pad(SDL_CONTROLLER_BUTTON_A); }, "A"},
  };
  fw::InputEvent added;
  added.type = fw::InputEventType::PadAdded;
  added.id = 7;
  added.name = "test pad";
  script->AtFrame(0).Event(added);
  ctx.Frame();
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].press();
    EXPECT_EQ(focus(), steps[i].focus) << "step " << i;
  }
  EXPECT_EQ(clicks["C"], 1);
  EXPECT_EQ(clicks["A"], 1);
  EXPECT_EQ(clicks.size(), 2u);

  // The focus is drawn: a frame in the focus colour around A.
  ui->BuildDrawList();
  size_t framed = 0;
  for (const fw::UiVertex& v : ui->drawList().vertices)
    if (v.color == glm::vec4(1.0f, 0.85f, 0.2f, 0.95f)) ++framed;
  EXPECT_EQ(framed, 16u);

  // A touch drops the focus; with navigation off the keys do nothing.
  script->AtFrame(0).Tap({1000, 100});
  ctx.Frames(2);
  EXPECT_EQ(focus(), "-");
  events.navigationEnabled = false;
  key(SDL_SCANCODE_RIGHT);
  key(SDL_SCANCODE_RETURN);
  EXPECT_EQ(focus(), "-");
  EXPECT_EQ(clicks["A"], 1);
}

}  // namespace

// A layer over the UI (the log console) that takes a press keeps it from the buttons below,
// and only while it says so.
TEST_F(EventSystemTest, APressTakenByALayerAboveNeverReachesTheButton) {
  fw::GameObject* buttonGo = Panel("Button", canvas, {0, 0}, {200, 80});
  auto* button = buttonGo->AddComponent<fw::ui::Button>();
  int clicks = 0;
  button->onClick.AddListener(fw::Ref<fw::Object>(button), [&] { ++clicks; });
  bool layerTakes = true;
  int taker = ui->eventSystem().AddPressTaker([&] { return layerTakes; });

  script->AtFrame(0).Tap({50, 40});
  ctx.Frames(3);
  EXPECT_EQ(clicks, 0);
  layerTakes = false;
  script->AtFrame(0).Tap({50, 40});
  ctx.Frames(3);
  EXPECT_EQ(clicks, 1);
  layerTakes = true;
  ui->eventSystem().RemovePressTaker(taker);
  script->AtFrame(0).Tap({50, 40});
  ctx.Frames(3);
  EXPECT_EQ(clicks, 2);
}
