#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "support/test_context.h"

namespace fw::testing {

/// A headless engine with Input and the UI system, a 1280x720 screen and one canvas in
/// pixels (no scaler), plus helpers to build rectangles and script touches.
class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    ctx.engine().screen().width = 1280;
    ctx.engine().screen().height = 720;
    input = AddInput(ctx.engine());
    ui = AddUi(ctx.engine());
    input->AddSource(script);
    canvas = ctx.Spawn("Canvas");
    canvas->AddComponent<ui::Canvas>();
  }

  /// A child rectangle pinned by its bottom-left corner at (x, y) of the parent, size (w, h).
  GameObject* Rect(const std::string& name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
    GameObject* go = ctx.Spawn(name, &parent->transform());
    auto* rt = go->AddComponent<ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = glm::vec2(0.0f);
    rt->pivot = glm::vec2(0.0f);
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(pos);
    return go;
  }
  /// The same with a plain Image that catches touches.
  GameObject* Panel(const std::string& name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
    GameObject* go = Rect(name, parent, pos, size);
    go->AddComponent<ui::Image>();
    return go;
  }

  TestContext ctx;
  Input* input = nullptr;
  UiSystem* ui = nullptr;
  std::shared_ptr<ScriptedInput> script = std::make_shared<ScriptedInput>();
  GameObject* canvas = nullptr;
};

}  // namespace fw::testing
