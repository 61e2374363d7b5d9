#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {

enum class LightType { Directional = 0 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

/// The sun: a directional light shining along its transform's forward. The renderer lights
/// the scene with the brightest active one and gives it the shadow map; levels switch it by
/// activating or deactivating its object. With no sun, surfaces get ambient light only.
class Light : public Component {
  FW_COMPONENT(Light)
 public:
  static void Describe(TypeBuilder<Light>& t);

  LightType type = LightType::Directional;
  glm::vec4 color{1, 0.96f, 0.88f, 1};
  float intensity = 1;
  LightShadows shadows = LightShadows::Soft;
  /// Depth offset against shadow acne, in shadow-map texels.
  float shadowBias = 1.5f;
  float shadowStrength = 0.8f;

  ~Light() override;
  void OnEnable() override;
  void OnDisable() override;

  /// The active sun of the current engine, or null.
  static Light* Sun();
};

}  // namespace fw
