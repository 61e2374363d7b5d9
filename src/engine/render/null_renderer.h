#pragma once
#include "engine/render/renderer.h"

namespace fw {

/// The renderer of headless runs: the scene is culled and counted like on screen (so draw
/// statistics mean the same), nothing is drawn and no GPU is touched.
class NullRenderer final : public Renderer {
 public:
  explicit NullRenderer(Engine& engine) : Renderer(engine) {}
  const char* name() const override { return "NullRenderer"; }
  bool CaptureFrame(Image&) override { return false; }
  bool drawsToScreen() const override { return false; }
  std::string deviceName() const override { return "null"; }

 protected:
  void DrawFrame(const FrameData&) override {}
};

}  // namespace fw
