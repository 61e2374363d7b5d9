#include "game/riding/autoplay_rider.h"

void AutoplayRider::Describe(fw::TypeBuilder<AutoplayRider>& t) {
  t.Field("skill", &AutoplayRider::skill).Field("startDelay", &AutoplayRider::startDelay);
}
FW_REGISTER_COMPONENT(AutoplayRider)

void AutoplayRider::Start() {}
void AutoplayRider::Update() {}
void AutoplayRider::TapToStart() {}
fw::Routine AutoplayRider::Ride() { co_return; }
float AutoplayRider::WantedDeflection() { return 0; }
void AutoplayRider::Touch(int, glm::vec2) {}
