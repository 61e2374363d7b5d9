#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class Animator;
}

/// A gun's animation and its muzzle effect, played from a scene binding.
class GunAnimation : public fw::Component {
  FW_COMPONENT(GunAnimation)
 public:
  fw::Ref<fw::Animator> GunAnimator;
  fw::Ref<fw::GameObject> GunVFX;

  static void Describe(fw::TypeBuilder<GunAnimation>& t);

  void PlayGunAnimation();

 private:
  fw::Routine Play();
};
