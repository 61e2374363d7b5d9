/*
 * Switches a light to suit the loaded level, once in Awake and again on each Update.
 */
#include "game/riding/head_lamp.h"

#include "engine/core/game_object.h"
#include "engine/render/light.h"
#include "game/race/game_manager.h"
#include "game/race/level_data.h"

void HeadLamp::Describe(fw::TypeBuilder<HeadLamp>& t) { t.Field("lamp", &HeadLamp::lamp); }
FW_REGISTER_COMPONENT(HeadLamp)

void HeadLamp::Awake() {
  // A lamp assigned beforehand takes precedence over the object's own light.
  if (!lamp) lamp = gameObject()->GetComponent<fw::Light>();
  Apply();
}

void HeadLamp::Update() { Apply(); }

bool HeadLamp::WantsLight() {
  GameManager* race = GameManager::instance.Get();
  LevelData* level = race ? race->levelData.Get() : nullptr;
  // With no race controller or no level yet, the lamp stays dark.
  return level && !level->directionalLight;
}

void HeadLamp::Apply() {
  fw::Light* light = lamp.Get();
  if (!light) return;
  bool on = WantsLight();
  if (light->enabled() != on) light->SetEnabled(on);
}
