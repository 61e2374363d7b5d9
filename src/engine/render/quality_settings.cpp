/*
 * Reads and changes the quality values of the current engine's renderer, or of a static fallback
 * when there is none. Getters go through State, while setters go through Changed, which also
 * raises the version number by which the renderer notices a change. Picking a level overwrites the
 * whole current row, so single settings have to be applied after it.
 */
#include "engine/render/quality_settings.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace fw {

// Rows are filled by position, so the values must follow the field order of QualityLevel. The row
// order is the public level index, and QualityState starts at index 1.
const std::vector<QualityLevel>& QualitySettings::Levels() {
  // Low keeps weak phones smooth (no shadows, no MSAA, half-size textures, a smaller
  // back buffer); High is for desktops.
  static const std::vector<QualityLevel> levels = {
      {"Low", ShadowQuality::Disable, 512, 30, 0, 1, AnisotropicFiltering::Disable, 0.75f, 150, 2, 0.012f},
      {"Medium", ShadowQuality::HardOnly, 1024, 50, 2, 0, AnisotropicFiltering::Enable, 1.0f, 250, 4, 0.006f},
      {"High", ShadowQuality::All, 2048, 80, 4, 0, AnisotropicFiltering::ForceEnable, 1.0f, 500, 8, 0.003f},
  };
  return levels;
}

// Looked up on every call, so a renderer added later takes over at once. Values written to the
// fallback before that are not carried across.
QualityState& QualitySettings::State() {
  if (Engine* e = Engine::Current())
    if (Renderer* r = e->GetSystem<Renderer>()) return r->quality();
  // Built once, on first use, with the row that matches its default level: index 1, Medium.
  static QualityState fallback = [] {
    QualityState s;
    s.current = Levels()[static_cast<size_t>(s.level)];
    return s;
  }();
  return fallback;
}

namespace {
// The version rises even when the new value equals the old one. The caller writes through the
// returned reference after the increase, which relies on everything running on one thread.
QualityState& Changed() {
  QualityState& s = QualitySettings::State();
  ++s.version;
  return s;
}
}  // namespace

int QualitySettings::GetQualityLevel() { return State().level; }

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
  int count = static_cast<int>(Levels().size());
  if (index < 0 || index >= count) {
    Log::Warning("quality level {} does not exist (0 to {}); using {}", index, count - 1, std::clamp(index, 0, count - 1));
    index = std::clamp(index, 0, count - 1);
  }
  QualityState& s = Changed();
  // Has to be read before the row is replaced. Going from High to Low without expensive changes
  // keeps 4 samples instead of taking Low's 0. Frame rate, vsync and queued frames lie outside the
  // row and are unaffected.
  int keepAa = s.current.antiAliasing;
  s.level = index;
  s.current = Levels()[static_cast<size_t>(index)];
  if (!applyExpensiveChanges) s.current.antiAliasing = keepAa;
  Log::Debug("quality level {} ({})", index, s.current.name);
}

// Refers to the live state, so a held reference shows later changes and must not outlive the
// renderer.
const QualityLevel& QualitySettings::current() { return State().current; }

ShadowQuality QualitySettings::shadows() { return State().current.shadows; }
// Single setters leave the level index alone, so GetQualityLevel still reports the last level
// picked.
void QualitySettings::SetShadows(ShadowQuality q) { Changed().current.shadows = q; }
int QualitySettings::shadowResolution() { return State().current.shadowResolution; }
void QualitySettings::SetShadowResolution(int pixels) { Changed().current.shadowResolution = std::clamp(pixels, 64, 8192); }
float QualitySettings::shadowDistance() { return State().current.shadowDistance; }
void QualitySettings::SetShadowDistance(float d) { Changed().current.shadowDistance = std::max(0.0f, d); }
int QualitySettings::antiAliasing() { return State().current.antiAliasing; }
void QualitySettings::SetAntiAliasing(int samples) {
  // 6 becomes 4, 1 and negative values become 0, and 16 becomes 8.
  int s = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 0;
  Changed().current.antiAliasing = s;
}
int QualitySettings::globalTextureMipmapLimit() { return State().current.globalTextureMipmapLimit; }
void QualitySettings::SetGlobalTextureMipmapLimit(int levels) {
  Changed().current.globalTextureMipmapLimit = std::clamp(levels, 0, 12);
}
bool QualitySettings::streamingMipmapsActive() { return State().streamingMipmapsActive; }
void QualitySettings::SetStreamingMipmapsActive(bool active) { Changed().streamingMipmapsActive = active; }
AnisotropicFiltering QualitySettings::anisotropicFiltering() { return State().current.anisotropicFiltering; }
void QualitySettings::SetAnisotropicFiltering(AnisotropicFiltering mode) { Changed().current.anisotropicFiltering = mode; }
float QualitySettings::renderScale() { return State().current.renderScale; }
void QualitySettings::SetRenderScale(float scale) { Changed().current.renderScale = std::clamp(scale, 0.1f, 2.0f); }
float QualitySettings::drawDistance() { return State().current.drawDistance; }
void QualitySettings::SetDrawDistance(float d) { Changed().current.drawDistance = std::max(0.0f, d); }
int QualitySettings::pixelLightCount() { return State().current.pixelLightCount; }
void QualitySettings::SetPixelLightCount(int lights) { Changed().current.pixelLightCount = std::clamp(lights, 0, 8); }
float QualitySettings::smallObjectCullSize() { return State().current.smallObjectCullSize; }
void QualitySettings::SetSmallObjectCullSize(float share) { Changed().current.smallObjectCullSize = std::clamp(share, 0.0f, 1.0f); }
int QualitySettings::targetFrameRate() { return State().targetFrameRate; }
// Zero and negative rates are stored as -1, the one value for unpaced.
void QualitySettings::SetTargetFrameRate(int fps) { Changed().targetFrameRate = fps <= 0 ? -1 : fps; }
int QualitySettings::vSyncCount() { return State().vSyncCount; }
void QualitySettings::SetVSyncCount(int count) { Changed().vSyncCount = std::clamp(count, 0, 4); }
int QualitySettings::maxQueuedFrames() { return State().maxQueuedFrames; }
void QualitySettings::SetMaxQueuedFrames(int frames) { Changed().maxQueuedFrames = std::clamp(frames, 1, 10); }

}  // namespace fw
