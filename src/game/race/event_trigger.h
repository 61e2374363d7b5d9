#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/core/action_list.h"
#include "engine/core/component.h"
#include "engine/core/type_info.h"
#include "game/race/item_tag.h"

/// A box-shaped trigger volume that runs scene actions (and a named sound) when an object of
/// one kind enters or leaves it: confetti and crowds at checkpoints.
class EventTrigger : public fw::Component {
  FW_COMPONENT(EventTrigger)
 public:
  fw::ActionList OnTriggerEvent;
  fw::ActionList OnExitEvent;
  bool TriggerOneTimeOnly = true;
  glm::vec3 BoxSize{1, 1, 1};
  ItemType TargetToCheck = ItemType::Player;
  bool TriggerAudio = false;
  std::string AudioName;
  bool _playerTriggered = false;
  bool _playerExit = false;

  static void Describe(fw::TypeBuilder<EventTrigger>& t);

  /// Makes sure the object has a trigger box of BoxSize.
  void Awake() override;
  void OnTriggerEnter(fw::Collider& other) override;
  void OnTriggerExit(fw::Collider& other) override;

  void Trigger_Audio();

 private:
  bool Matches(fw::Collider& other, bool alreadyFired) const;
};
