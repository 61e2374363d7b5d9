/*
 * Copies the mover's speed into the particle emission rate at Start and again on each Update, so a
 * speed of 12 gives 12 particles per second.
 */
#include "game/race/line_speed.h"

#include "engine/render/particle_system.h"
#include "game/riding/forward_character_mover.h"

void LineSpeed::Describe(fw::TypeBuilder<LineSpeed>& t) {
  t.Field("SpeedLines", &LineSpeed::SpeedLines)
      .Field("ForwardCharacterMover", &LineSpeed::ForwardCharacterMover)
      .Field("currentSpeed", &LineSpeed::currentSpeed);
}
FW_REGISTER_COMPONENT(LineSpeed)

void LineSpeed::Start() { Follow(); }
void LineSpeed::Update() { Follow(); }

void LineSpeed::Follow() {
  Dunmere::ForwardCharacterMover* mover = ForwardCharacterMover.Get();
  fw::ParticleSystem* lines = SpeedLines.Get();
  // With either reference empty, currentSpeed and the emission rate keep their last values.
  if (!mover || !lines) return;
  currentSpeed = mover->CurrentSpeed();
  lines->SetEmissionRate(currentSpeed);
}
