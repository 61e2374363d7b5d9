/*
 * Makes its object a trigger box and runs scene actions when a tagged object of the chosen kind
 * crosses it. Awake sets up the collider; enter and exit both pass through Matches, which applies
 * the kind filter and the once-only rule with a separate flag for each direction.
 */
#include "game/race/event_trigger.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/box_collider.h"
#include "game/race/scene_calls.h"

void EventTrigger::Describe(fw::TypeBuilder<EventTrigger>& t) {
  t.Field("OnTriggerEvent", &EventTrigger::OnTriggerEvent)
      .Field("OnExitEvent", &EventTrigger::OnExitEvent)
      .Field("TriggerOneTimeOnly", &EventTrigger::TriggerOneTimeOnly)
      .Field("BoxSize", &EventTrigger::BoxSize)
      .Field("TargetToCheck", &EventTrigger::TargetToCheck)
      .Field("TriggerAudio", &EventTrigger::TriggerAudio)
      .Field("AudioName", &EventTrigger::AudioName)
      .Field("_playerTriggered", &EventTrigger::_playerTriggered)
      .Field("_playerExit", &EventTrigger::_playerExit)
      .Method("Trigger_Audio", &EventTrigger::Trigger_Audio);
}
FW_REGISTER_COMPONENT(EventTrigger)

namespace {
// Methods of other managers this file calls by name.
namespace Calls {
const SceneCalls::Method PlayOneShotHit{"AudioManager", "PlayOneShotHit"};
}  // namespace Calls
}  // namespace

void EventTrigger::Awake() {
  fw::BoxCollider* box = gameObject()->GetComponent<fw::BoxCollider>();
  // A box already on the object is reused, but its size and trigger setting are overwritten. The
  // shape is refreshed last so that it is built from the new values.
  if (!box) box = gameObject()->AddComponent<fw::BoxCollider>();
  box->SetSize(BoxSize);
  box->SetTrigger(true);
  box->RefreshShape();
}

bool EventTrigger::Matches(fw::Collider& other, bool alreadyFired) const {
  // The tag must sit on the same object as the collider; an untagged object never matches. The
  // fired flag counts only with TriggerOneTimeOnly set, otherwise each crossing fires.
  const ItemTag* tag = other.gameObject()->GetComponent<ItemTag>();
  return tag && tag->type == TargetToCheck && !(TriggerOneTimeOnly && alreadyFired);
}

void EventTrigger::OnTriggerEnter(fw::Collider& other) {
  if (!Matches(other, _playerTriggered)) return;
  Trigger_Audio();
  fw::Log::Debug("Player Triggerd to  {}", gameObject()->name);
  OnTriggerEvent.Invoke();
  _playerTriggered = true;
}

void EventTrigger::OnTriggerExit(fw::Collider& other) {
  if (!Matches(other, _playerExit)) return;
  fw::Log::Debug("Player Triggerd to  {}", gameObject()->name);
  OnExitEvent.Invoke();
  _playerExit = true;
}

void EventTrigger::Trigger_Audio() {
  // Also bound as a scene method, and called that way it plays without the kind or once-only
  // checks.
  if (!TriggerAudio) return;
  fw::Log::Debug("StartConfetti Before");
  SceneCalls::Call(Calls::PlayOneShotHit, fw::Json(AudioName));
  fw::Log::Debug("StartConfetti After");
}
