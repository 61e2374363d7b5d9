#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {

/// Scene files give the number as "lightType": 0 directional (the sun), 1 point, 2 spot.
enum class LightType { Directional = 0, Point = 1, Spot = 2 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

/// A light. Directional (the sun) shines along its transform's forward; the renderer lights
/// the scene with the brightest active one and gives it the shadow map; levels switch it by
/// activating or deactivating its object. With no sun, surfaces get ambient light and the
/// local lights only.
///
/// Point and spot lights (street lamps, a bicycle's lamp) light what is within `range` of
/// them, fading to nothing at the range; a spot shines along its forward in a cone of
/// `spotAngle` degrees (full angle), softening over its outer fifth. They cast no shadow.
/// Each view is lit by the nearest ones, up to QualitySettings::pixelLightCount (2, 4 and 8
/// by quality level); the farthest of those fade out before they give way to a nearer one.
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
  /// Point and spot lights: world units from the light to where it has faded out.
  float range = 10;
  /// Spot lights: full cone angle, degrees.
  float spotAngle = 60;

  ~Light() override;
  void OnEnable() override;
  void OnDisable() override;

  /// The active sun of the current engine, or null.
  static Light* Sun();
};

}  // namespace fw
