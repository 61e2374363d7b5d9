#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace {

// A busy screen: 20 panels, each with a sliced background, an icon, a radial fill, a label
// and a button: 100 graphics, 20 texts.
void BuildScreen(fw::Engine& engine) {
  fw::World& world = engine.world();
  fw::GameObject* canvas = world.CreateObject("Canvas");
  canvas->AddComponent<fw::ui::Canvas>();
  auto* scaler = canvas->AddComponent<fw::ui::CanvasScaler>();
  scaler->uiScaleMode = fw::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  auto rect = [&](fw::GameObject* parent, glm::vec2 pos, glm::vec2 size) {
    fw::GameObject* go = world.CreateObject("Element", &parent->transform());
    auto* rt = go->AddComponent<fw::ui::RectTransform>();
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(pos);
    return go;
  };
  for (int i = 0; i < 20; ++i) {
    fw::GameObject* panel = rect(canvas, {static_cast<float>(i % 5) * 150 - 300, static_cast<float>(i / 5) * 120 - 180}, {140, 110});
    auto* bg = panel->AddComponent<fw::ui::Image>();
    bg->sprite = fw::ui::Sprite("UI/panel", glm::vec4(32));
    bg->type = fw::ui::ImageType::Sliced;
    rect(panel, {0, 20}, {48, 48})->AddComponent<fw::ui::Image>()->sprite = fw::ui::Sprite("UI/coin");
    auto* fill = rect(panel, {40, 20}, {32, 32})->AddComponent<fw::ui::Image>();
    fill->type = fw::ui::ImageType::Filled;
    fill->fillAmount = 0.3f + 0.03f * static_cast<float>(i);
    auto* label = rect(panel, {0, -30}, {130, 30})->AddComponent<fw::ui::Text>();
    label->text = "Item " + std::to_string(i) + " 3/5";
    label->alignment = fw::ui::TextAnchor::MiddleCenter;
    fw::GameObject* b = rect(panel, {50, -40}, {30, 30});
    b->AddComponent<fw::ui::Image>();
    b->AddComponent<fw::ui::Button>();
  }
}

void BM_UiLayoutAndDrawList(benchmark::State& state) {
  fw::Engine engine;
  fw::UiSystem* ui = fw::AddUi(engine);
  BuildScreen(engine);
  engine.Frame();
  for (auto _ : state) {
    ui->UpdateLayout();
    ui->BuildDrawList();
    benchmark::DoNotOptimize(ui->drawList().vertices.data());
  }
  state.counters["vertices"] = static_cast<double>(ui->drawList().vertices.size());
  state.counters["commands"] = static_cast<double>(ui->drawList().commands.size());
}
BENCHMARK(BM_UiLayoutAndDrawList);

// The UI's two frame hooks as a race drives them: layout in BeginFrame, game code turning one
// element (a speed needle) in between, and Render laying out only what moved before it builds
// the draw list. Compare with BM_UiLayoutAndDrawList plus one more layout, which each frame
// cost when Render laid out everything again.
void BM_UiHooksWithOneMovingElement(benchmark::State& state) {
  fw::Engine engine;
  fw::UiSystem* ui = fw::AddUi(engine);
  BuildScreen(engine);
  fw::GameObject* canvas = engine.world().Find("Canvas");
  fw::GameObject* needle = engine.world().CreateObject("Needle", &canvas->transform());
  needle->AddComponent<fw::ui::RectTransform>()->sizeDelta = {8, 60};
  needle->AddComponent<fw::ui::Image>();
  engine.Frame();
  float angle = 0;
  for (auto _ : state) {
    ui->BeginFrame();
    angle += 1.0f;
    needle->transform().SetLocalEulerAngles({0, 0, angle});
    ui->Render();
    benchmark::DoNotOptimize(ui->drawList().vertices.data());
  }
  state.counters["partial_layouts_per_frame"] =
      benchmark::Counter(static_cast<double>(ui->partialLayoutCount()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UiHooksWithOneMovingElement);

void BM_UiLayoutOnly(benchmark::State& state) {
  fw::Engine engine;
  fw::UiSystem* ui = fw::AddUi(engine);
  BuildScreen(engine);
  engine.Frame();
  for (auto _ : state) {
    ui->UpdateLayout();
    benchmark::DoNotOptimize(ui->elements().data());
  }
}
BENCHMARK(BM_UiLayoutOnly);

void BM_UiFrameWithTouch(benchmark::State& state) {
  fw::Engine engine;
  fw::Input* input = fw::AddInput(engine);
  fw::AddUi(engine);
  BuildScreen(engine);
  auto script = std::make_shared<fw::ScriptedInput>();
  input->AddSource(script);
  uint64_t frame = 0;
  for (auto _ : state) {
    // A finger dragging across the panels, one move per frame.
    script->AtFrame(frame).TouchMove({static_cast<float>(frame % 1280), 300.0f});
    if (frame % 60 == 0) script->TouchDown({0, 300});
    engine.Frame();
    ++frame;
  }
}
BENCHMARK(BM_UiFrameWithTouch);

}  // namespace
