#include "game/race/line_speed.h"

#include "engine/render/particle_system.h"
#include "game/riding/forward_character_mover.h"

void LineSpeed::Describe(fw::TypeBuilder<LineSpeed>& t) {
  t.Field("SpeedLines", &LineSpeed::SpeedLines)
      .Field("ForwardCharacterMover", &LineSpeed::ForwardCharacterMover)
      .Field("currentSpeed", &LineSpeed::currentSpeed);
}
FW_REGISTER_COMPONENT(LineSpeed)

void LineSpeed::Start() {}
void LineSpeed::Update() {}
void LineSpeed::Follow() {}
