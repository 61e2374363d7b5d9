#include "engine/debug/imgui_layer.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/presentation.h"
#include "engine/render/renderer.h"

namespace fw {
namespace {

// ImGui keeps one current context per process; so do we.
std::weak_ptr<ImGuiLayer> g_layer;
bool g_wantsMouse = false;
bool g_wantsKeyboard = false;

constexpr float kFontPixels = 15.0f;

}  // namespace

Result<std::shared_ptr<ImGuiLayer>> ImGuiLayer::Acquire(Engine& engine) {
  if (auto existing = g_layer.lock()) {
    if (&existing->m_engine != &engine) return MakeError("Dear ImGui already runs on another engine's window");
    return existing;
  }
  Window* window = GetWindow(engine);
  Renderer* renderer = GetRenderer(engine);
  if (!window) return MakeError("no window");
  if (!renderer || !renderer->drawsToScreen()) return MakeError("the renderer draws nothing to the window");
  if (window->isOpenGlEs()) return MakeError("the Dear ImGui backend is built for desktop OpenGL, the window runs OpenGL ES");
  std::shared_ptr<ImGuiLayer> layer(new ImGuiLayer(engine));
  if (Status s = layer->Init(); !s) return MakeError(s.error());
  g_layer = layer;
  return layer;
}

Status ImGuiLayer::Init() {
  Window& window = *GetWindow(m_engine);
  IMGUI_CHECKVERSION();
  m_context = ImGui::CreateContext();
  ImGui::SetCurrentContext(m_context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // window placement is not worth a file in the working folder
  io.LogFilename = nullptr;
  // The game decides whether the pointer is shown; ImGui would show it every frame.
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  ImGui::StyleColorsDark();

  // Phones report a high density; keep the text readable there.
  float scale = std::max(1.0f, m_engine.screen().dpi / 96.0f);
  ImGui::GetStyle().ScaleAllSizes(scale);
  std::string fontPath = m_engine.settings().assetsDir + "/Fonts/DejaVuSans.ttf";
  std::error_code ec;
  bool fontLoaded = std::filesystem::is_regular_file(fontPath, ec) &&
                    io.Fonts->AddFontFromFileTTF(fontPath.c_str(), kFontPixels * scale) != nullptr;
  if (!fontLoaded) {
    Log::Warning("Dear ImGui font {} not found; using its built-in font", fontPath);
    ImFontConfig config;
    config.SizePixels = 13.0f * scale;
    io.Fonts->AddFontDefault(&config);
  }

  m_sdlReady = ImGui_ImplSDL2_InitForOpenGL(window.handle(), SDL_GL_GetCurrentContext());
  if (!m_sdlReady) return MakeError("the Dear ImGui SDL2 backend did not start");
  m_glReady = ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!m_glReady) return MakeError("the Dear ImGui OpenGL3 backend did not start");

  m_eventListener = window.AddEventListener([](const SDL_Event& e) { ImGui_ImplSDL2_ProcessEvent(&e); });
  m_overlay = GetRenderer(m_engine)->AddOverlay([this] { DrawFrame(); });
  Log::Debug("Dear ImGui {} on the game window", IMGUI_VERSION);
  return {};
}

ImGuiLayer::~ImGuiLayer() {
  // Components hold the layer and die with the world, before the window and its GL context;
  // without them (an odd teardown) the GL objects go with the context.
  Window* window = GetWindow(m_engine);
  if (Renderer* renderer = GetRenderer(m_engine); renderer && m_overlay) renderer->RemoveOverlay(m_overlay);
  if (window && m_eventListener) window->RemoveEventListener(m_eventListener);
  if (m_glReady && window) ImGui_ImplOpenGL3_Shutdown();
  if (m_sdlReady) ImGui_ImplSDL2_Shutdown();
  if (m_context) ImGui::DestroyContext(m_context);
  g_wantsMouse = g_wantsKeyboard = false;
}

int ImGuiLayer::AddPanel(std::function<void()> draw) {
  int id = m_nextPanel++;
  m_panels.emplace(id, std::move(draw));
  return id;
}

void ImGuiLayer::RemovePanel(int id) { m_panels.erase(id); }

void ImGuiLayer::DrawFrame() {
  if (m_panels.empty()) {
    g_wantsMouse = g_wantsKeyboard = false;
    return;
  }
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  // A panel may remove itself or another one while it draws.
  std::vector<int> ids;
  ids.reserve(m_panels.size());
  for (auto& [id, draw] : m_panels) ids.push_back(id);
  for (int id : ids)
    if (auto it = m_panels.find(id); it != m_panels.end()) it->second();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  const ImGuiIO& io = ImGui::GetIO();
  g_wantsMouse = io.WantCaptureMouse;
  g_wantsKeyboard = io.WantCaptureKeyboard;
}

bool ImGuiLayer::WantsMouse() { return g_wantsMouse; }
bool ImGuiLayer::WantsKeyboard() { return g_wantsKeyboard; }
bool ImGuiLayer::Active() { return !g_layer.expired(); }

}  // namespace fw
