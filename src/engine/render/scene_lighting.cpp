/*
 * Copies a scene's sky, fog and ambient values into the current RenderSettings, and describes
 * those fields by name to the type system.
 */
#include "engine/render/scene_lighting.h"

namespace fw {

void SceneLighting::Describe(TypeBuilder<SceneLighting>& t) {
  t.Field("skybox", &SceneLighting::skybox)
      .Field("fog", &SceneLighting::fog)
      .Field("fogColor", &SceneLighting::fogColor)
      .Field("fogStartDistance", &SceneLighting::fogStartDistance)
      .Field("fogEndDistance", &SceneLighting::fogEndDistance)
      .Field("ambientLight", &SceneLighting::ambientLight)
      .Method("Apply", &SceneLighting::Apply);
}
FW_REGISTER_COMPONENT(SceneLighting)

void SceneLighting::Apply() {
  // Overwrites all six settings, so the component applied last wins; a field edited afterwards has
  // no effect until Apply runs again.
  RenderSettings& rs = RenderSettings::Current();
  rs.skybox = skybox;
  rs.fog = fog;
  rs.fogColor = fogColor;
  rs.fogStartDistance = fogStartDistance;
  rs.fogEndDistance = fogEndDistance;
  rs.ambientLight = ambientLight;
}

}  // namespace fw
