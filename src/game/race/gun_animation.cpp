#include "game/race/gun_animation.h"

#include "engine/render/animator.h"

void GunAnimation::Describe(fw::TypeBuilder<GunAnimation>& t) {
  t.Field("GunAnimator", &GunAnimation::GunAnimator)
      .Field("GunVFX", &GunAnimation::GunVFX)
      .Method("PlayGunAnimation", &GunAnimation::PlayGunAnimation);
}
FW_REGISTER_COMPONENT(GunAnimation)

void GunAnimation::PlayGunAnimation() {}
fw::Routine GunAnimation::Play() { co_return; }
