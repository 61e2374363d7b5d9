#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/result.h"

struct ImGuiContext;

namespace fw {

class Engine;

/// The one Dear ImGui context of the process, on the game window: the SDL2 and OpenGL3 backends,
/// the window's events forwarded to it, and a frame of its own drawn through the renderer's
/// overlay hook (after the game UI, before the picture is read back or shown). Debug tools share
/// it: the first Acquire creates it, and it is torn down (backends shut down, context destroyed)
/// when the last holder lets go. Panels are drawn in the order they were added; with none the
/// overlay costs nothing. Main thread only.
class ImGuiLayer {
 public:
  /// The shared layer, created on first use. Fails, with the reason, without a window and a
  /// renderer that draws to it (headless runs), on an OpenGL ES window (the backends are built
  /// for desktop GL), or while another engine's window holds the layer.
  static Result<std::shared_ptr<ImGuiLayer>> Acquire(Engine& engine);
  ~ImGuiLayer();
  ImGuiLayer(const ImGuiLayer&) = delete;
  ImGuiLayer& operator=(const ImGuiLayer&) = delete;

  /// Adds a function that emits ImGui windows; it runs inside every ImGui frame until removed.
  /// Returns an id for RemovePanel.
  int AddPanel(std::function<void()> draw);
  void RemovePanel(int id);

  /// ImGui wants the pointer or the keyboard (a console window is hovered, dragged or typed
  /// into): game input should ignore those touches and keys. False while no layer exists.
  /// As of the last ImGui frame.
  static bool WantsMouse();
  static bool WantsKeyboard();
  /// A layer exists now.
  static bool Active();

 private:
  explicit ImGuiLayer(Engine& engine) : m_engine(engine) {}
  Status Init();
  void DrawFrame();

  Engine& m_engine;
  ImGuiContext* m_context = nullptr;
  bool m_sdlReady = false;
  bool m_glReady = false;
  int m_eventListener = 0;
  int m_overlay = 0;
  std::map<int, std::function<void()>> m_panels;
  int m_nextPanel = 1;
};

}  // namespace fw
