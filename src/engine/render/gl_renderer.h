#pragma once
#include <memory>

#include "engine/render/renderer.h"

namespace fw {

class Window;

/// The OpenGL 3.3 core renderer (GLSL 330; the ES 3.0 variant differs only in the shader
/// prefix). Per frame: the sun's shadow map, the 3D scene into an offscreen target at the
/// quality's render scale with its MSAA samples, the gradient sky, transparent objects and
/// particles, then a resolve onto the window, the UI draw list and the overlays, and the
/// swap. Before a frame submits anything it waits on the fences of earlier frames until fewer
/// than maxQueuedFrames are unfinished (with 1, the previous frame has completed). Without MSAA at render scale 1 the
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
  TextureMemory textureMemory() const override;
  /// Render targets the driver holds with more than one sample per pixel: the scene's colour
  /// and depth, the resolve copy and the window's own framebuffer, each asked of GL.
  int MultisampledTargets() const;
  /// A CPU rasteriser normally samples without anisotropy (edge-on surfaces stalled frames for
  /// seconds); tests of the filtering switch turn that guard off.
  void AllowAnisotropyOnSoftwareRasterizer(bool allow);
  /// An image's texture as GL holds it, asked of the driver (tests, tools).
  struct UploadedTexture {
    bool resident = false;  ///< uploaded at all (streaming may not have reached it yet)
    int width = 0, height = 0;  ///< of its top level
    int levels = 0;
    float anisotropy = 0;
  };
  UploadedTexture DescribeTexture(const Image& image) const;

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
    // What the last frame issued to GL (the warm-up's draws not counted).
    int drawCalls = 0;        ///< every draw call: shadow map, scene, sky, particles, UI
    int shadowPassDraws = 0;  ///< of those, into the shadow map
    int standardDraws = 0, simpleLitDraws = 0, unlitDraws = 0;  ///< scene objects per lit program
    /// Earlier frames not yet seen complete (their fences not waited on) when this frame
    /// began to submit: at most maxQueuedFrames - 1.
    int framesQueuedAtSubmit = 0;
    uint64_t fenceWaits = 0;  ///< times the CPU waited for an earlier frame's fence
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
