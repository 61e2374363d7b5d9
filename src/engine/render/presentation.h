#pragma once
#include <string>

#include "engine/core/result.h"
#include "engine/platform/window.h"

namespace fw {

class Engine;
class Renderer;
class FrameProfiler;

struct PresentationSettings {
  /// No window and no GPU: the null renderer.
  bool headless = true;
  WindowSettings window;
  /// Quality level to start with; < 0 keeps the renderer's default (1).
  int qualityLevel = -1;
  /// --screenshot PATH --screenshot-at SECONDS [--exit-after-screenshot]
  std::string screenshotPath;
  double screenshotAtSeconds = 0;
  bool exitAfterScreenshot = false;
  /// Where F12 writes its pictures; empty: the current folder.
  std::string screenshotFolder;
  /// Headless: the null renderer culls and counts every frame as a window would (draw
  /// statistics, --profile-time). Off, a headless frame skips that work entirely.
  bool headlessStatistics = true;
  /// A frame running longer than this is logged with its phase; <= 0: no watchdog.
  double watchdogSeconds = 5;
};

/// Adds the window (and the frame profiler) as the first systems. Fails without a display.
Status AddWindowSystem(Engine& engine, const PresentationSettings& settings);
/// Adds the renderer: OpenGL on the window added before, or the null renderer when headless.
/// Add it after the systems that produce its UI draw list in their Render hook.
Status AddRendererSystem(Engine& engine, const PresentationSettings& settings);
/// Both, in order: window and profiler first, then the renderer. Call before loading the
/// first scene (scene content writes the render settings when it is enabled).
Status AddPresentation(Engine& engine, const PresentationSettings& settings);

/// Lookups; null when absent (headless has no window).
Window* GetWindow(Engine& engine);
Renderer* GetRenderer(Engine& engine);
FrameProfiler* GetFrameProfiler(Engine& engine);

}  // namespace fw
