#pragma once
#include <glm/glm.hpp>

#include "engine/render/material.h"

namespace fw {

enum class FogMode { Linear, Exponential };

/// The scene's environment: sky, fog and ambient light. One per renderer; levels change it
/// when they load (the sky material). Reach it with RenderSettings::Current(). Main thread only.
struct RenderSettings {
  /// A "Skybox/Gradient" material (colours "topColor", "horizonColor", "bottomColor", float
  /// "exponent"); null draws cameras' clear colour.
  MaterialPtr skybox;
  bool fog = false;
  FogMode fogMode = FogMode::Linear;
  glm::vec4 fogColor{0.75f, 0.82f, 0.9f, 1};
  float fogStartDistance = 40;
  float fogEndDistance = 300;
  float fogDensity = 0.01f;
  /// Added to every lit surface (flat ambient term).
  glm::vec4 ambientLight{0.38f, 0.4f, 0.45f, 1};

  /// The current engine's renderer's settings. Without a renderer (plain tests) a
  /// process-wide instance that nothing draws.
  static RenderSettings& Current();
};

}  // namespace fw
