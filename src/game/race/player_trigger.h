#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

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
///
/// A rider who misses the finish object still wins: riding past it (through the plane across
/// the track at the object, anywhere near it), or `finishGraceSeconds` after the finish line,
/// ends the race the way touching it does. Without that a missed object left the race with no
/// end: no timer, no way back, the level already raised and the win never paid.
class PlayerTrigger : public fw::Component {
  FW_COMPONENT(PlayerTrigger)
 public:
  /// Seconds from the finish line to the end of the race when the finish object is not reached.
  float finishGraceSeconds = 3.0f;
  /// How far to either side of the finish object riding past it still counts, units.
  float finishPassReach = 40.0f;

  static void Describe(fw::TypeBuilder<PlayerTrigger>& t);

  void FixedUpdate() override;
  void OnTriggerEnter(fw::Collider& other) override;
  void OnControllerColliderHit(const fw::ControllerColliderHit& hit) override;

  /// Applies the contact rule of the tagged object's kind; null does nothing.
  void PlayerCollision(ItemTag* itemTag);
  /// The finish rule: while the race is on, schedules the finish calls (crossing the line first
  /// if the rider went round it); a touched finish object is knocked away.
  void ReachFinish(fw::GameObject* touched);
  /// Pushes the finish object forwards and a little up, if it has a body.
  void ApplyForceToFinishObject(fw::GameObject& finish);

  /// What touching the finish object schedules with the saved level at that moment (already
  /// raised by the line): the race controller's finish, the connectivity gate's level-end
  /// check above level 3, and the screen flow's skin-unlock panel.
  static std::vector<ScheduledCall> FinishCalls(int level);

 private:
  /// Finds the finish object and the plane across the track where it stands.
  bool FindFinishPlane();

  std::vector<fw::ObjectId> m_hitOpponents;  // each opponent counts once in the race result
  bool m_finishReached = false;
  bool m_planeSearched = false;
  bool m_hasPlane = false;
  glm::vec3 m_planePoint{0};
  glm::vec3 m_planeNormal{0, 0, 1};  // along the track, horizontal
  float m_lastSide = 0;
  bool m_hasLastSide = false;
  double m_lineAt = -1;  // game time the line was first seen crossed
};
