/*
 * Opens an SDL window with an OpenGL context, passes its events to the engine and sleeps out what
 * is left of each frame. Create does the steps that can fail and reports them as a Result, so a
 * caller that gets a Window has both handles set. BeginFrame empties the event queue through the
 * listeners and HandleEvent; EndFrame ends in Pace, which reads the minimised flag that
 * HandleEvent keeps. Creation, resizing and full-screen changes all end in UpdateScreen, which
 * reads the state back from SDL instead of trusting what was asked for.
 */
#include "engine/platform/window.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/profiling/frame_phase.h"
#include "engine/profiling/frame_profiler.h"
#include "engine/render/quality_settings.h"

namespace fw {
namespace {
// A steady clock does not jump when the system time is set, so the pacer can compare times from
// different frames.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
}  // namespace

// With fit, 1600x1200 on an 800x900 area at 0,0 scales by min(0.5, 0.75) to 800x600 and lands at
// 0,150.
WindowPlacement PlaceWindow(int width, int height, int areaX, int areaY, int areaWidth, int areaHeight, bool fit) {
  WindowPlacement p{areaX, areaY, std::max(64, width), std::max(64, height)};
  if (areaWidth <= 0 || areaHeight <= 0) return p;  // no display size known: as asked
  if (fit && (p.width > areaWidth || p.height > areaHeight)) {
    double scale = std::min(static_cast<double>(areaWidth) / p.width, static_cast<double>(areaHeight) / p.height);
    // The floor of 64 applies again after scaling, so a very long, thin window may lose its shape
    // here.
    p.width = std::max(64, static_cast<int>(p.width * scale));
    p.height = std::max(64, static_cast<int>(p.height * scale));
  }
  // Each axis is centred on its own: an unfitted 720x1280 window on a 1920x1040 area gets x = 600
  // but stays at the area's top.
  if (p.width <= areaWidth) p.x = areaX + (areaWidth - p.width) / 2;
  if (p.height <= areaHeight) p.y = areaY + (areaHeight - p.height) / 2;
  return p;
}

Result<std::unique_ptr<Window>> Window::Create(Engine& engine, WindowSettings settings) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return MakeError(fmt::format("no video device: {}", SDL_GetError()));
  std::unique_ptr<Window> w(new Window(engine, std::move(settings)));
  const WindowSettings& s = w->m_settings;
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  if (s.openGlEs) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The 3D scene draws into its own multisampled target; the window only needs colour.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Rect area{0, 0, 0, 0};
  // An empty area tells PlaceWindow that the display size is unknown.
  if (SDL_GetDisplayUsableBounds(0, &area) != 0) area = SDL_Rect{0, 0, 0, 0};
  WindowPlacement place = PlaceWindow(s.width, s.height, area.x, area.y, area.w, area.h, s.fitToDisplay);
  // Compared with the clamped request, so a tiny size raised to 64 is not reported as one that
  // does not fit.
  if (place.width != std::max(64, s.width) || place.height != std::max(64, s.height))
    Log::Debug("window: {}x{} does not fit the display's {}x{}: opening at {}x{}", s.width, s.height, area.w, area.h,
              place.width, place.height);
  w->m_window = SDL_CreateWindow(s.title.c_str(), place.x, place.y, place.width, place.height, flags);
  if (!w->m_window) {
    // Copied first, because the cleanup calls below may replace SDL's message.
    std::string err = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return MakeError(fmt::format("the window could not be created: {}", err));
  }
  w->m_context = SDL_GL_CreateContext(w->m_window);
  if (!w->m_context) {
    std::string err = SDL_GetError();
    SDL_DestroyWindow(w->m_window);
    // Cleared because the destructor runs on return and would destroy the window a second time.
    w->m_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return MakeError(fmt::format("no OpenGL {} context: {}", s.openGlEs ? "ES 3.0" : "3.3 core", err));
  }
  SDL_GL_MakeCurrent(w->m_window, w->m_context);
  w->UpdateScreen();
  return w;
}

Window::~Window() {
  if (m_context) SDL_GL_DeleteContext(m_context);
  if (m_window) SDL_DestroyWindow(m_window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Ids count up and the map is ordered by them, so listeners run in the order they were added.
int Window::AddEventListener(std::function<void(const SDL_Event&)> listener) {
  int id = m_nextListener++;
  m_listeners.emplace(id, std::move(listener));
  return id;
}

void Window::RemoveEventListener(int id) { m_listeners.erase(id); }

bool Window::fullscreen() const { return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void Window::SetFullscreen(bool on) {
  if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    Log::Warning("full screen could not be {}: {}", on ? "entered" : "left", SDL_GetError());
  // Runs after a failure too, so the engine's screen shows the mode the window is really in.
  UpdateScreen();
}

glm::ivec2 Window::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(m_window, &w, &h);
  // At least 1 each way, so dividing by a side for an aspect ratio is never a division by zero.
  return {std::max(w, 1), std::max(h, 1)};
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(m_window); }

void Window::SetSwapInterval(int interval) {
  if (interval == m_swapInterval) return;
  // Stored even if SDL refuses it, so asking for the same interval every frame neither retries nor
  // logs again.
  m_swapInterval = interval;
  if (SDL_GL_SetSwapInterval(interval) != 0 && interval != 0) Log::Debug("vertical sync not available: {}", SDL_GetError());
}

void Window::UpdateScreen() {
  glm::ivec2 size = drawableSize();
  Screen& screen = m_engine.screen();
  screen.width = size.x;
  screen.height = size.y;
  screen.fullScreen = fullscreen();
  float ddpi = 0;
  int display = SDL_GetWindowDisplayIndex(m_window);
  // When the display or its DPI is unknown, screen.dpi keeps its earlier value.
  if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) screen.dpi = ddpi;
}

void Window::BeginFrame() {
  FramePhase::Set("window: events");
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    for (auto& [id, listener] : m_listeners) listener(e);
    HandleEvent(e);
  }
  FramePhase::Set("frame: systems, starts, physics, updates");
}

void Window::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      m_engine.Quit();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: m_engine.Quit(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: UpdateScreen(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: m_engine.SetApplicationFocus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: m_engine.SetApplicationFocus(false); break;
        case SDL_WINDOWEVENT_MINIMIZED:
          m_minimised = true;
          m_engine.SetApplicationPaused(true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          // These events also arrive without a minimise before them; the flag lets the unpause
          // through only after a matching pause.
          if (m_minimised) {
            m_minimised = false;
            m_engine.SetApplicationPaused(false);
          }
          UpdateScreen();
          break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
      // Without this, holding F11 would flip full screen back and forth.
      if (e.key.repeat) break;
      if (e.key.keysym.sym == SDLK_F11) SetFullscreen(!fullscreen());
      if (e.key.keysym.sym == SDLK_F12 && m_onScreenshotKey) m_onScreenshotKey();
      break;
    default: break;
  }
}

void Window::EndFrame() { Pace(); }

void Window::Pace() {
  int fps = QualitySettings::targetFrameRate();
  // A minimised window draws nothing worth seeing: idle instead of spinning.
  if (m_minimised && fps <= 0) fps = 10;
  // Overrides the minimised rate as well: with -1 SleepFor returns 0 and forgets its count, so a
  // manual clock never waits.
  if (m_engine.manualClock()) fps = -1;
  // What comes from here on is waiting, not the frame's work.
  if (FrameProfiler* profiler = m_engine.GetSystem<FrameProfiler>()) profiler->MarkWorkEnd();
  // At 50 fps, if the last frame ended at 10.000 and work finishes at 10.015, this gives 0.005 s;
  // finishing at 10.030 gives 0.
  double sleep = m_pacer.SleepFor(Now(), fps);
  if (sleep > 0) {
    FramePhase::Set("frame pacing");
    std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
  }
}

}  // namespace fw
