#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// On the root of every bicycle asset: the parts the first-person mover animates.
class PlayerConfig : public fw::Component {
  FW_COMPONENT(PlayerConfig)
 public:
  fw::Ref<fw::GameObject> frontWheel;
  fw::Ref<fw::GameObject> handlePivot;

  static void Describe(fw::TypeBuilder<PlayerConfig>& t);
};
