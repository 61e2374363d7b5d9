#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

namespace fw::ui {
class Text;
}

/// Holds a rank text of the gameplay screen.
class PlayerNo : public fw::Component {
  FW_COMPONENT(PlayerNo)
 public:
  fw::Ref<fw::ui::Text> playerRank;

  static void Describe(fw::TypeBuilder<PlayerNo>& t);
};
