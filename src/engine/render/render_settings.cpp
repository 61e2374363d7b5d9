/*
 * Returns the environment settings of the current engine's renderer, or a shared static instance
 * without one.
 */
#include "engine/render/render_settings.h"

#include "engine/core/engine.h"
#include "engine/render/renderer.h"

namespace fw {

RenderSettings& RenderSettings::Current() {
  if (Engine* e = Engine::Current())
    if (Renderer* r = e->GetSystem<Renderer>()) return r->renderSettings();
  static RenderSettings fallback;
  return fallback;
}

}  // namespace fw
