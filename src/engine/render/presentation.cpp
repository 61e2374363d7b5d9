/*
 * Assembles the window, frame profiler and renderer as engine systems from one settings struct.
 * The window has to come first, because the renderer step looks it up in the engine to choose
 * between OpenGL and the null renderer. Failures come back as a Status, and systems added before
 * the failure stay in the engine.
 */
#include "engine/render/presentation.h"

#include <chrono>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/profiling/frame_profiler.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/null_renderer.h"

namespace fw {

Status AddWindowSystem(Engine& engine, const PresentationSettings& settings) {
  if (!settings.headless) {
    if (GetWindow(engine)) return MakeError("the engine already has a window");
    auto window = Window::Create(engine, settings.window);
    if (!window) return MakeError(window.error());
    engine.AddSystem(std::move(window).value());
  }
  // Added in headless runs too, and skipped when the engine already has one.
  if (!GetFrameProfiler(engine)) engine.AddSystem(std::make_unique<FrameProfiler>(engine, settings.watchdogSeconds));
  return {};
}

Status AddRendererSystem(Engine& engine, const PresentationSettings& settings) {
  if (GetRenderer(engine)) return MakeError("the engine already has a renderer");
  Renderer* renderer = nullptr;
  Window* window = GetWindow(engine);
  // A missing window selects the null renderer even when headless is off.
  if (settings.headless || !window) {
    auto null = std::make_unique<NullRenderer>(engine);
    null->SetCounting(settings.headlessStatistics);
    renderer = engine.AddSystem(std::move(null));
  } else {
    auto gl = GlRenderer::Create(engine, *window);
    if (!gl) return MakeError(gl.error());
    renderer = engine.AddSystem(std::move(gl).value());
    // Copied because the key handler outlives this call and the settings reference may not. The
    // captured renderer pointer stays valid only while the engine keeps that system.
    std::string folder = settings.screenshotFolder;
    window->SetScreenshotKeyHandler([renderer, folder] {
      auto now = std::chrono::system_clock::now();
      std::string file = fmt::format("freewheel-{:%Y%m%d-%H%M%S}.png", fmt::localtime(std::chrono::system_clock::to_time_t(now)));
      renderer->RequestScreenshot(folder.empty() ? file : folder + "/" + file);
    });
  }
  if (settings.qualityLevel >= 0) {
    // Acts on the renderer of Engine::Current(), so it has to follow AddSystem.
    QualitySettings::SetQualityLevel(settings.qualityLevel);
  }
  if (!settings.screenshotPath.empty())
    renderer->ScheduleScreenshot(settings.screenshotPath, settings.screenshotAtSeconds, settings.exitAfterScreenshot);
  return {};
}

Status AddPresentation(Engine& engine, const PresentationSettings& settings) {
  Status s = AddWindowSystem(engine, settings);
  if (!s) return s;
  return AddRendererSystem(engine, settings);
}

Window* GetWindow(Engine& engine) { return engine.GetSystem<Window>(); }
Renderer* GetRenderer(Engine& engine) { return engine.GetSystem<Renderer>(); }
FrameProfiler* GetFrameProfiler(Engine& engine) { return engine.GetSystem<FrameProfiler>(); }

}  // namespace fw
