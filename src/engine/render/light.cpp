#include "engine/render/light.h"

#include "engine/core/engine.h"
#include "engine/render/render_registry.h"

namespace fw {

void Light::Describe(TypeBuilder<Light>& t) {
  // "type" names the component in scene files, so the kind of light goes by "lightType".
  t.Field("lightType", &Light::type)
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("shadows", &Light::shadows)
      .Field("shadowBias", &Light::shadowBias)
      .Field("shadowStrength", &Light::shadowStrength)
      .Field("range", &Light::range)
      .Field("spotAngle", &Light::spotAngle);
}
FW_REGISTER_COMPONENT(Light)

// Also on destruction: an object torn down without OnDisable must not stay listed.
Light::~Light() { RenderRegistry<Light>::Remove(this); }

void Light::OnEnable() { RenderRegistry<Light>::Add(this); }
void Light::OnDisable() { RenderRegistry<Light>::Remove(this); }

Light* Light::Sun() {
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  Light* best = nullptr;
  for (Light* l : RenderRegistry<Light>::Items(*engine))
    if (l->isActiveAndEnabled() && l->type == LightType::Directional &&
        (!best || l->intensity > best->intensity || (l->intensity == best->intensity && l->serial() < best->serial())))
      best = l;
  return best;
}

}  // namespace fw
