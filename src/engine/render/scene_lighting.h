#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "engine/render/render_settings.h"

namespace fw {

/// Scene content that sets RenderSettings (sky, fog, ambient) when it becomes enabled, so
/// that a scene or level file can carry its environment.
class SceneLighting : public Component {
  FW_COMPONENT(SceneLighting)
 public:
  static void Describe(TypeBuilder<SceneLighting>& t);

  MaterialPtr skybox;
  bool fog = false;
  glm::vec4 fogColor{0.75f, 0.82f, 0.9f, 1};
  float fogStartDistance = 40;
  float fogEndDistance = 300;
  glm::vec4 ambientLight{0.38f, 0.4f, 0.45f, 1};

  void OnEnable() override { Apply(); }
  void Apply();
};

}  // namespace fw
