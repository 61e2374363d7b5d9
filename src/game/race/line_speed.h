#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw {
class ParticleSystem;
}
namespace Dunmere {
class ForwardCharacterMover;
}

/// Speed lines whose emission rate (particles per second) equals the player's speed.
class LineSpeed : public fw::Component {
  FW_COMPONENT(LineSpeed)
 public:
  fw::Ref<fw::ParticleSystem> SpeedLines;
  fw::Ref<Dunmere::ForwardCharacterMover> ForwardCharacterMover;
  float currentSpeed = 0;

  static void Describe(fw::TypeBuilder<LineSpeed>& t);
  void Start() override;
  void Update() override;

 private:
  void Follow();
};
