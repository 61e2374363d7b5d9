/*
 * Plays a gun shot as a timed routine: the animator is switched on first, then the sound and the
 * muzzle effect come together, 1.65 seconds after the call.
 */
#include "game/race/gun_animation.h"

#include "engine/core/game_object.h"
#include "engine/render/animator.h"
#include "game/race/scene_calls.h"

void GunAnimation::Describe(fw::TypeBuilder<GunAnimation>& t) {
  t.Field("GunAnimator", &GunAnimation::GunAnimator)
      .Field("GunVFX", &GunAnimation::GunVFX)
      .Method("PlayGunAnimation", &GunAnimation::PlayGunAnimation);
}
FW_REGISTER_COMPONENT(GunAnimation)

namespace {
// Methods of other managers this file calls by name.
namespace Calls {
const SceneCalls::Method GunShotSFX{"AudioManager", "GunShotSFX"};
}  // namespace Calls
}  // namespace

void GunAnimation::PlayGunAnimation() { StartRoutine(Play()); }

fw::Routine GunAnimation::Play() {
  co_await fw::WaitForSeconds(0.5f);
  // Both references are looked up after the waits, not before, so the routine holds no raw pointer
  // across them. A missing one skips only its own step.
  if (fw::Animator* anim = GunAnimator.Get()) anim->SetEnabled(true);
  co_await fw::WaitForSeconds(1.15f);
  SceneCalls::Call(Calls::GunShotSFX);
  if (fw::GameObject* vfx = GunVFX.Get()) vfx->SetActive(true);
}
