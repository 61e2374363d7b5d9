#pragma once
#include "engine/render/renderer.h"

namespace fw {

/// The renderer of headless runs: the scene is culled and counted like on screen (so draw
/// statistics mean the same), nothing is drawn and no GPU is touched. A run that reads no
/// statistics can switch the counting off: then a frame costs nothing, and stats(), totals()
/// and lastFrame() stay empty.
class NullRenderer final : public Renderer {
 public:
  explicit NullRenderer(Engine& engine) : Renderer(engine) {}
  void SetCounting(bool on) { m_counting = on; }
  bool counting() const { return m_counting; }
  const char* name() const override { return "NullRenderer"; }
  bool CaptureFrame(Image&) override { return false; }
  bool drawsToScreen() const override { return false; }
  std::string deviceName() const override { return "null"; }

 protected:
  void DrawFrame(const FrameData&) override {}
  bool CollectsFrames() const override { return m_counting; }

 private:
  bool m_counting = true;
};

}  // namespace fw
