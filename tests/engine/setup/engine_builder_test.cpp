// The builder's wiring between systems and the builds it refuses.
#include <gtest/gtest.h>

#include "engine/device/system_info.h"
#include "engine/render/renderer.h"
#include "engine/setup/engine_builder.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "support/test_context.h"

namespace fw {
namespace {

// One full-screen panel on a canvas, so that the UI has something to put in its draw list.
void AddPanel(testing::TestContext& ctx) {
  GameObject* canvas = ctx.Spawn("Canvas");
  canvas->AddComponent<ui::Canvas>();
  GameObject* panel = ctx.Spawn("Panel", &canvas->transform());
  auto* rt = panel->AddComponent<ui::RectTransform>();
  rt->anchorMin = glm::vec2(0.0f);
  rt->anchorMax = glm::vec2(1.0f);
  panel->AddComponent<ui::Image>();
}

TEST(EngineBuilder, TheRendererDrawsTheUiListOnlyWhereSomethingReadsIt) {
  for (bool statistics : {true, false}) {
    SCOPED_TRACE(statistics ? "with draw statistics" : "without");
    PresentationSettings present;
    present.headlessStatistics = statistics;
    testing::TestContext ctx(std::move(EngineBuilder().Presentation(present).Ui()));
    const EngineSystems& s = ctx.systems();
    ASSERT_NE(s.ui, nullptr);
    ASSERT_NE(s.renderer, nullptr);
    EXPECT_EQ(s.window, nullptr);
    AddPanel(ctx);
    ctx.Frames(2);
    EXPECT_EQ(s.ui->drawList().commands.empty(), !statistics);
    EXPECT_EQ(s.renderer->stats().drawCalls > 0, statistics);
  }
}

TEST(EngineBuilder, TheDeviceHearsTheQualityThePresentationAsksFor) {
  PresentationSettings present;
  present.qualityLevel = 0;
  DeviceProfile phone;
  phone.name = "builder phone";
  // Asked in the wrong order on purpose: the device still comes first and hears the quality.
  testing::TestContext ctx(std::move(EngineBuilder().Presentation(present).Device(phone)));
  ASSERT_NE(ctx.systems().device.info, nullptr);
  EXPECT_EQ(ctx.systems().device.info->requestedQualityLevel(), 0);
}

TEST(EngineBuilder, AnInputFileThatCannotBeOpenedFailsTheBuildAtItsStage) {
  struct Case {
    InputSettings input;
    EngineBuildStage stage;
  };
  for (const Case& c : {Case{{.recordPath = "", .replayPath = "/nonexistent/run.jsonl"}, EngineBuildStage::InputReplay},
                        Case{{.recordPath = "/nonexistent/run.jsonl", .replayPath = ""}, EngineBuildStage::InputRecording}}) {
    Engine engine;
    EngineBuilder builder;
    builder.Input(c.input).Ui();
    auto built = builder.Build(engine);
    ASSERT_FALSE(built.ok());
    EXPECT_NE(built.error().find("/nonexistent/run.jsonl"), std::string::npos) << built.error();
    EXPECT_EQ(builder.failedStage(), c.stage);
    // The build stops there: nothing after input is added.
    EXPECT_EQ(engine.GetSystem<UiSystem>(), nullptr);
  }
  Engine engine;
  EngineBuilder builder;
  ASSERT_TRUE(builder.Input().Build(engine).ok());
  EXPECT_FALSE(builder.failedStage().has_value());
}

}  // namespace
}  // namespace fw
