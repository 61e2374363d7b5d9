#pragma once
#include <memory>

#include "engine/render/renderer.h"

namespace fw {

class Window;

/// The OpenGL 3.3 core renderer (GLSL 330; the ES 3.0 variant differs only in the shader
/// prefix). Per frame: the sun's shadow map, the 3D scene into an offscreen target at the
/// quality's render scale with its MSAA samples, the gradient sky, transparent objects and
/// particles, then a resolve onto the window, the UI draw list and the overlays, and the
/// swap, holding at most maxQueuedFrames frames in flight. Without MSAA at render scale 1 the
/// scene draws straight into the window; with MSAA at scale 1 it resolves into the window in
/// one blit. The shadow map is re-rendered only when the light's box or a caster moved. Only
/// the UI program is compiled at creation; the 3D programs compile after the first present
/// (or at first use), so the splash shows at once, and the frames after it draw each program
/// once in every pipeline state the scene uses, one a frame, so that a CPU rasteriser has
/// compiled its shader variants before a level's first frame needs them.
class GlRenderer final : public Renderer {
 public:
  /// Needs the window's context current. Fails with the shader compiler's message.
  static Result<std::unique_ptr<GlRenderer>> Create(Engine& engine, Window& window);
  ~GlRenderer() override;
  const char* name() const override { return "GlRenderer"; }
  bool CaptureFrame(Image& out) override;
  bool drawsToScreen() const override { return true; }
  std::string deviceName() const override;
  int videoMemoryMB() const override;

  /// What the backend applied from the quality settings for the last frame (tests, tools).
  struct Applied {
    int msaaSamples = 0;
    int shadowMapSize = 0;  ///< 0: no shadow map
    glm::ivec2 sceneSize{0};
    int textureMipLimit = 0;
    float maxAnisotropy = 1;
    int swapInterval = 0;
    bool drawsDirect = false;       ///< the scene went straight into the window (no MSAA, scale 1)
    uint64_t shadowMapRenders = 0;  ///< frames that re-rendered the shadow map (it is kept while nothing moves)
    int shaderVariantsWarmed = 0;   ///< pipeline states drawn once by the splash frames' warm-up
  };
  const Applied& applied() const;

 protected:
  void DrawFrame(const FrameData& frame) override;
  void Present() override;

 private:
  GlRenderer(Engine& engine, Window& window);
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace fw
