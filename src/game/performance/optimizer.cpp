/*
 * Destroys the object on enable when the device's memory is known and Removes accepts it; with no
 * reading the object stays.
 */
#include "game/performance/optimizer.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "game/performance/device_memory.h"

FW_REGISTER_COMPONENT(Optimizer)

void Optimizer::Describe(fw::TypeBuilder<Optimizer>& t) { t.Field("MinMemoryLimit", &Optimizer::MinMemoryLimit); }

void Optimizer::OnEnable() {
  std::optional<int> memory = DeviceMemoryMB(engine());
  if (memory && Removes(*memory)) gameObject()->world().Destroy(gameObject());
}
