#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

/// How fast the computer field rides on one level: on the level's root, it gives every rider
/// of the scene its base speeds as the level wakes. Each rider then draws its own speeds from
/// these on its first frame, so the level must be loaded before the riders' first frame (the
/// race controller loads it on its own first frame, ahead of the field).
///
/// Values that are not finite or below zero are bad level data: the level is named in a
/// warning and the riders keep the speeds of their own prefab.
class OpponentPace : public fw::Component {
  FW_COMPONENT(OpponentPace)
 public:
  /// Follow speed far from the player, units/s; the sprint booster leaves it alone.
  float slowSpeed = 16;
  /// Base of the speed drawn for mid range to the player, units/s.
  float normalSpeed = 40;
  /// Base of the speed drawn for close to the player, units/s.
  float highSpeed = 42;

  static void Describe(fw::TypeBuilder<OpponentPace>& t);

  void Awake() override;

  /// True when every speed is finite and not below zero.
  bool Valid() const;
};
