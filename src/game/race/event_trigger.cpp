#include "game/race/event_trigger.h"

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

void EventTrigger::Awake() {}
void EventTrigger::OnTriggerEnter(fw::Collider&) {}
void EventTrigger::OnTriggerExit(fw::Collider&) {}
void EventTrigger::Trigger_Audio() {}
bool EventTrigger::Matches(fw::Collider&, bool) const { return false; }
