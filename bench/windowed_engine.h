#pragma once
// The engine in a real window, as the renderer benches set it up: debug lines off, a fixed
// 60 Hz clock so that every run moves the scene alike (wall time is what is measured), and a
// window of a fixed size at a given quality.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/presentation.h"

namespace bench {

inline fw::EngineSettings WindowedEngineSettings() {
  fw::LogSettings quiet;
  quiet.debugEnabled = false;
  fw::Log::Configure(quiet);
  fw::EngineSettings settings;
  settings.headless = false;
  settings.manualFrameSeconds = 1.0 / 60.0;
  return settings;
}

inline fw::PresentationSettings FixedWindow(int width, int height, int quality) {
  fw::PresentationSettings p;
  p.headless = false;
  p.window.width = width;
  p.window.height = height;
  p.window.resizable = false;
  p.qualityLevel = quality;
  p.watchdogSeconds = 0;
  return p;
}

}  // namespace bench
