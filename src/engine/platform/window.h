#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <SDL2/SDL.h>
#include <glm/glm.hpp>

#include "engine/core/engine_system.h"
#include "engine/core/result.h"
#include "engine/platform/frame_pacer.h"

namespace fw {

class Engine;

struct WindowSettings {
  std::string title = "Freewheel";
  int width = 1280;
  int height = 720;
  bool resizable = true;
  bool fullscreen = false;
  /// Asks for an OpenGL ES 3.0 context instead of desktop OpenGL 3.3 core (phones).
  bool openGlEs = false;
  /// Scales a size that does not fit the display's usable area down to fit, keeping its shape.
  /// On for a remembered size (the display may be smaller than last time), off for a size the
  /// command line asked for (a phone-shaped screenshot is taller than the desktop on purpose).
  bool fitToDisplay = false;
};

/// Where a window of `width` x `height` goes on a display whose usable area is `area`, and its
/// size there: with `fit`, scaled down (keeping its shape) so that it fits; centred where it
/// fits, else at the area's top-left corner, so its title bar is never above the screen.
struct WindowPlacement {
  int x = 0, y = 0, width = 0, height = 0;
};
WindowPlacement PlaceWindow(int width, int height, int areaX, int areaY, int areaWidth, int areaHeight, bool fit);

/// The SDL window with its OpenGL context. Add it to the engine before every other system:
/// its BeginFrame polls the events, hands each to the listeners, then reacts itself (close
/// quits, F11 toggles full screen, F12 asks for a screenshot, focus and minimise reach the
/// components). Its EndFrame sleeps to the quality settings' target frame rate. Keeps
/// engine.screen() equal to the drawable size. Main thread only.
class Window final : public EngineSystem {
 public:
  /// Fails with SDL's message when there is no display or no suitable OpenGL.
  static Result<std::unique_ptr<Window>> Create(Engine& engine, WindowSettings settings);
  ~Window() override;
  const char* name() const override { return "Window"; }

  /// Called for every event polled, before the window acts on it. Returns an id.
  int AddEventListener(std::function<void(const SDL_Event&)> listener);
  void RemoveEventListener(int id);
  /// Called when F12 is pressed (the presentation writes a screenshot).
  void SetScreenshotKeyHandler(std::function<void()> handler) { m_onScreenshotKey = std::move(handler); }

  bool fullscreen() const;
  void SetFullscreen(bool on);
  bool isOpenGlEs() const { return m_settings.openGlEs; }
  SDL_Window* handle() const { return m_window; }
  glm::ivec2 drawableSize() const;
  /// Shows the back buffer; `swapInterval` 0 runs free, 1 waits for the vertical blank.
  void SwapBuffers();
  void SetSwapInterval(int interval);

  void BeginFrame() override;
  void EndFrame() override;

 private:
  Window(Engine& engine, WindowSettings settings) : m_engine(engine), m_settings(std::move(settings)) {}
  void HandleEvent(const SDL_Event& e);
  void UpdateScreen();
  void Pace();

  Engine& m_engine;
  WindowSettings m_settings;
  SDL_Window* m_window = nullptr;
  SDL_GLContext m_context = nullptr;
  std::map<int, std::function<void(const SDL_Event&)>> m_listeners;
  int m_nextListener = 1;
  std::function<void()> m_onScreenshotKey;
  int m_swapInterval = -100;
  FramePacer m_pacer;
  bool m_minimised = false;
};

}  // namespace fw
