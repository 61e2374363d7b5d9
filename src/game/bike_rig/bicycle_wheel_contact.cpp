/*
 * Reduces a wheel's collision to one speed, taken along the first contact's normal, and hands it
 * to the bicycle's status.
 */
#include "game/bike_rig/bicycle_wheel_contact.h"

#include <cmath>

#include <glm/glm.hpp>

#include "engine/physics/collision.h"
#include "game/bike_rig/bicycle_status.h"

void BicycleWheelContact::Describe(fw::TypeBuilder<BicycleWheelContact>& t) {
  t.Field("status", &BicycleWheelContact::status);
}
FW_REGISTER_COMPONENT(BicycleWheelContact)

void BicycleWheelContact::OnCollisionEnter(const fw::Collision& collision) {
  BicycleStatus* s = status.Get();
  if (!s || collision.contacts.empty()) return;
  // The normal's sign drops out.
  s->Contact(std::abs(glm::dot(collision.relativeVelocity, collision.contacts.front().normal)));
}
