#pragma once
#include "engine/core/component.h"
#include "engine/core/type_info.h"

class ItemTag;

/// On the player's object (with the mover's character controller): what touching the finish
/// line, the finish object or an opponent does.
class PlayerTrigger : public fw::Component {
  FW_COMPONENT(PlayerTrigger)
 public:
  static void Describe(fw::TypeBuilder<PlayerTrigger>& t);

  void OnTriggerEnter(fw::Collider& other) override;
  void OnControllerColliderHit(const fw::ControllerColliderHit& hit) override;

  /// Applies the contact rule of the tagged object's kind; null does nothing.
  void PlayerCollision(ItemTag* itemTag);
  /// Pushes the finish object forwards and a little up, if it has a body.
  void ApplyForceToFinishObject(fw::GameObject& finish);
};
