#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fw {

enum class ShadowQuality { Disable = 0, HardOnly = 1, All = 2 };
enum class AnisotropicFiltering { Disable = 0, Enable = 1, ForceEnable = 2 };

/// One row of the quality table.
struct QualityLevel {
  std::string name;
  ShadowQuality shadows = ShadowQuality::All;
  int shadowResolution = 1024;  ///< pixels per side of the sun's shadow map
  float shadowDistance = 60;    ///< world units from the camera that receive shadows
  int antiAliasing = 0;         ///< MSAA samples: 0 (off), 2, 4 or 8
  int globalTextureMipmapLimit = 0;  ///< top mip levels skipped on upload
  AnisotropicFiltering anisotropicFiltering = AnisotropicFiltering::Enable;
  float renderScale = 1;        ///< 3D scene resolution relative to the window
  float drawDistance = 500;     ///< objects farther than this from the camera are not drawn
  int pixelLightCount = 8;      ///< point and spot lights that light a view: the nearest ones (0 to 8)
  /// Objects whose bounding sphere looks smaller than this share of the view's height are
  /// not drawn (small props in the distance); 0 draws everything.
  float smallObjectCullSize = 0;
};

/// Everything QualitySettings reads and writes; kept by the renderer.
struct QualityState {
  int level = 1;
  QualityLevel current;
  int targetFrameRate = -1;
  int vSyncCount = 1;
  int maxQueuedFrames = 2;
  bool streamingMipmapsActive = false;
  uint64_t version = 1;  ///< grows on every change; the renderer re-applies on a new value
};

/// The quality switches game code turns: the level table and the single settings a
/// device-performance layer lowers one by one. Static functions over the current engine's
/// renderer (Engine::Current()); each change takes effect from the next rendered frame. Main
/// thread only. Without a renderer the values are kept in a process-wide state and change
/// nothing visible.
class QualitySettings {
 public:
  /// The built-in table: 0 "Low", 1 "Medium", 2 "High".
  static const std::vector<QualityLevel>& Levels();
  static int GetQualityLevel();
  /// Copies row `index` of the table into the current settings. Without
  /// applyExpensiveChanges the anti-aliasing (which rebuilds render targets) is kept.
  /// An index outside the table is clamped with a warning.
  static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
  static const QualityLevel& current();

  static ShadowQuality shadows();
  static void SetShadows(ShadowQuality q);
  static int shadowResolution();
  static void SetShadowResolution(int pixels);
  static float shadowDistance();
  static void SetShadowDistance(float distance);
  static int antiAliasing();
  /// 0, 2, 4 or 8; other values round down to one of those.
  static void SetAntiAliasing(int samples);
  static int globalTextureMipmapLimit();
  static void SetGlobalTextureMipmapLimit(int skippedLevels);
  static bool streamingMipmapsActive();
  static void SetStreamingMipmapsActive(bool active);
  static AnisotropicFiltering anisotropicFiltering();
  static void SetAnisotropicFiltering(AnisotropicFiltering mode);
  static float renderScale();
  static void SetRenderScale(float scale);
  static float drawDistance();
  static void SetDrawDistance(float distance);
  static int pixelLightCount();
  /// Clamped to 0..8.
  static void SetPixelLightCount(int lights);
  static float smallObjectCullSize();
  static void SetSmallObjectCullSize(float viewShare);
  /// Frames per second the real-time loop sleeps to; -1 runs unpaced (vsync only).
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  static int vSyncCount();
  static void SetVSyncCount(int count);
  static int maxQueuedFrames();
  static void SetMaxQueuedFrames(int frames);

  /// The state these functions act on (renderer's or the fallback).
  static QualityState& State();
};

}  // namespace fw
