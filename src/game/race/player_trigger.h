#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_info.h"

class ItemTag;

/// A delayed call by name that the finish schedules on one of the scene's managers.
struct ScheduledCall {
  std::string type;
  std::string method;
  float delay = 0;
  bool operator==(const ScheduledCall&) const = default;
};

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

  /// What touching the finish object schedules with the saved level at that moment (already
  /// raised by the line): the race controller's finish, the connectivity gate's level-end
  /// check above level 3, and the screen flow's skin-unlock panel.
  static std::vector<ScheduledCall> FinishCalls(int level);

 private:
  std::vector<fw::ObjectId> m_hitOpponents;  // each opponent counts once in the race result
};
