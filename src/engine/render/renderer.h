#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine_system.h"
#include "engine/core/result.h"
#include "engine/graphics/image.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_settings.h"
#include "engine/render/static_batcher.h"

namespace fw {

class Engine;
class Camera;
class Light;
class MeshRenderer;
class Mesh;
class ParticleSystem;
struct UiDrawList;

/// What the last frame drew.
struct RenderStats {
  int drawCalls = 0;       ///< every draw: shadow casters, objects, sky, particle batches, UI
  int64_t triangles = 0;   ///< triangles submitted by those draws
  int shadowCasters = 0;   ///< objects drawn into the shadow map
  int visibleObjects = 0;  ///< objects that passed the culling
  int culledObjects = 0;   ///< objects skipped (frustum, draw distance, layer)
  int particles = 0;
  int cameras = 0;
  int staticBatches = 0;  ///< merged static scenery drawn (each is one of the visible objects)
};

/// Sums of RenderStats over every frame drawn so far (for the run's profile summary).
struct RenderTotals {
  uint64_t frames = 0;
  uint64_t drawCalls = 0;
  uint64_t triangles = 0;
  int maxDrawCalls = 0;
  int64_t maxTriangles = 0;
};

/// GPU memory the renderer's textures hold, as the driver reports their levels' sizes.
struct TextureMemory {
  int64_t mipmappedBytes = 0;  ///< scene textures with mip chains (those the mip limit shrinks)
  int64_t otherBytes = 0;      ///< single-level textures: UI pictures, glyph atlases
  int textures = 0;
  int64_t totalBytes() const { return mipmappedBytes + otherBytes; }
};

/// One object to draw.
struct DrawItem {
  const MeshRenderer* renderer = nullptr;
  const Mesh* mesh = nullptr;
  const MeshPtr* sharedMesh = nullptr;  ///< the mesh's owner (the renderer's, or a static batch's)
  glm::mat4 model{1};
  float distance = 0;  ///< from the camera, for sorting
};

/// Most point and spot lights one view is lit by.
constexpr int kMaxPixelLights = 8;

/// A point or spot light as a view's shaders get it.
struct ViewLight {
  glm::vec4 positionRange{0};   ///< world position; range
  glm::vec4 colorCone{0};       ///< colour × intensity × fade; cosine of the cone's half angle (-2: a point light)
  glm::vec4 directionInner{0};  ///< the way a spot shines; cosine of the half angle where its soft edge starts
};

/// One camera's share of a frame, culled and sorted.
struct CameraView {
  Camera* camera = nullptr;
  glm::mat4 view{1}, projection{1}, viewProjection{1};
  glm::vec3 eye{0};
  std::vector<DrawItem> opaque;       ///< front to back, grouped by shader
  std::vector<DrawItem> transparent;  ///< back to front
  std::vector<ParticleSystem*> particles;
  bool shadows = false;
  glm::mat4 lightViewProjection{1};
  std::vector<DrawItem> shadowCasters;
  std::array<ViewLight, kMaxPixelLights> lights{};  ///< the nearest point and spot lights, nearest first
  int lightCount = 0;
};

/// Everything a backend needs for one frame.
struct FrameData {
  std::vector<CameraView> views;  ///< in camera depth order
  const Light* sun = nullptr;
  const UiDrawList* ui = nullptr;
};

/// Base of the drawing system: keeps the render and quality settings, the UI draw list, the
/// overlays and the screenshot requests, and each frame culls the scene into FrameData for
/// its backend (OpenGL, or the null one for headless runs). Add it after the window and after
/// the systems whose Render hook feeds it (the UI builds its draw list in Render). Main
/// thread only.
class Renderer : public EngineSystem {
 public:
  explicit Renderer(Engine& engine);
  ~Renderer() override;

  static Renderer* Find(Engine& engine);

  RenderSettings& renderSettings() { return m_renderSettings; }
  QualityState& quality() { return m_quality; }
  const RenderStats& stats() const { return m_stats; }
  const RenderTotals& totals() const { return m_totals; }
  /// Starts the sums again (a profile that begins mid-run).
  void ResetTotals() { m_totals = RenderTotals{}; }
  /// The culled scene of the last frame (for tools and tests).
  const FrameData& lastFrame() const { return m_frame; }
  const StaticBatcher& staticBatcher() const { return m_batcher; }

  /// The UI triangles drawn over the 3D scene every frame; the list must outlive its use.
  void SetUiDrawList(const UiDrawList* list) { m_uiList = list; }
  /// Asked each frame for the UI triangles (wins over SetUiDrawList).
  void SetUiDrawListProvider(std::function<const UiDrawList*()> provider) { m_uiProvider = std::move(provider); }
  /// Raw drawing run after the UI, last in the frame, with the window's framebuffer bound
  /// (the log console). Returns an id for RemoveOverlay.
  int AddOverlay(std::function<void()> draw);
  void RemoveOverlay(int id);

  /// Writes a PNG of the next presented frame.
  void RequestScreenshot(std::string path);
  /// Writes a PNG of the first frame at or after this much game time; quits after it when
  /// quitAfter is set (also when the picture could not be taken).
  void ScheduleScreenshot(std::string path, double gameSeconds, bool quitAfter);
  /// The last frame's pixels, rows from the top; false without a picture (null renderer).
  virtual bool CaptureFrame(Image& out) = 0;

  virtual bool drawsToScreen() const = 0;
  /// Whether frames are culled and counted at all: effects nobody can see need not run.
  bool collectsFrames() const { return CollectsFrames(); }
  virtual std::string deviceName() const = 0;
  /// Video memory in MB as the driver reports it; 0 when unknown (and always for the null renderer).
  virtual int videoMemoryMB() const { return 0; }
  /// What the uploaded textures take on the GPU now; empty without a GPU. Asks the driver
  /// level by level: for reports and tests, not for every frame.
  virtual TextureMemory textureMemory() const { return {}; }
  /// Process uptime (seconds) when the first frame was presented; < 0 before that.
  double firstPresentSeconds() const { return m_firstPresent; }
  uint64_t framesPresented() const { return m_framesPresented; }

  void Render() final;

  /// Culls the current world for every enabled camera (exposed for tests and tools).
  void CollectFrame(FrameData& out);

 protected:
  virtual void DrawFrame(const FrameData& frame) = 0;
  /// False: the frame is neither culled nor counted (a headless run nobody reads statistics of).
  virtual bool CollectsFrames() const { return true; }
  virtual void Present() {}
  /// Runs the overlays (backends call it after drawing the UI).
  void RunOverlays();
  Engine& m_engine;

 private:
  void ComputeStats();
  void HandleScreenshots();
  RenderSettings m_renderSettings;
  QualityState m_quality;
  RenderStats m_stats;
  RenderTotals m_totals;
  FrameData m_frame;
  const UiDrawList* m_uiList = nullptr;
  std::function<const UiDrawList*()> m_uiProvider;
  std::map<int, std::function<void()>> m_overlays;
  int m_nextOverlay = 1;
  struct ScreenshotRequest {
    std::string path;
    double at = -1;  // game time; < 0: next frame
    bool quitAfter = false;
  };
  std::vector<ScreenshotRequest> m_screenshots;
  // Kept between frames so that culling allocates nothing once the scene has settled.
  std::vector<Camera*> m_cameras;
  StaticBatcher m_batcher;
  std::vector<std::pair<float, const Light*>> m_lightCandidates;
  double m_firstPresent = -1;
  uint64_t m_framesPresented = 0;
};

/// Writes an RGBA8 image as PNG, creating the folder. Errors name the path.
Status SavePng(const Image& image, const std::string& path);

}  // namespace fw
