/*
 * Sets up a ride step by step: a context built from Systems() gets a floor from Ground() and a
 * bicycle from SpawnRig(), then Key() feeds it input between frames. The helpers keep no state of
 * their own and act on the context passed in. Key() needs a context that has the input system,
 * which Systems() adds.
 */
#pragma once
// A headless physics world with the shipped rig prefab on flat ground, and the keys a player
// would press, for the rig's behaviour tests.
#include <string>

#include <SDL_scancode.h>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "engine/setup/engine_builder.h"
#include "game/bike_rig/bicycle_controller.h"
#include "game/bike_rig/bicycle_status.h"
#include "support/test_context.h"

namespace rig_test {

inline fw::EngineBuilder Systems() {
  fw::EngineBuilder b;
  b.Physics().Input();
  return b;
}

// The default box is 1 high and centred at -0.5, so its top lies at y = 0, the height SpawnRig()
// uses by default.
inline fw::GameObject* Ground(fw::testing::TestContext& ctx, glm::vec3 centre = {0, -0.5f, 0}, glm::vec3 size = {400, 1, 400},
                              glm::quat rotation = glm::quat(1, 0, 0, 0)) {
  fw::GameObject* g = ctx.Spawn("Ground");
  g->transform().SetPositionAndRotation(centre, rotation);
  g->AddComponent<fw::BoxCollider>()->SetSize(size);
  g->GetComponent<fw::BoxCollider>()->RefreshShape();
  return g;
}

/// The rig prefab, its root at `position` facing +z turned by `heading` degrees.
inline BicycleController* SpawnRig(fw::testing::TestContext& ctx, glm::vec3 position = {0, 0, 0}, float heading = 0,
                                   const std::string& prefab = "Rig/BicycleRig") {
  fw::SpawnPose pose;
  pose.position = position;
  pose.rotation = fw::Transform::EulerToQuat({0, heading, 0});
  auto rig = ctx.engine().scenes().loader().InstantiatePrefab(prefab, nullptr, pose);
  if (!rig) return nullptr;
  // The controller may sit below the prefab's root. A failed load and a prefab without a
  // controller both return null, so callers check.
  auto found = rig.value()->GetComponentsInChildren<BicycleController>(true);
  return found.empty() ? nullptr : found[0];
}

inline void Key(fw::testing::TestContext& ctx, SDL_Scancode key, bool down) {
  ctx.engine().GetSystem<fw::Input>()->Inject(
      fw::InputEvent::Key(down ? fw::InputEventType::KeyDown : fw::InputEventType::KeyUp, key));
}

// Measured from world y = 0, so it holds only over flat ground at that height: a wheel centre at
// 0.55 gives 0.15.
inline float GroundClearance(const fw::GameObject& wheel) { return wheel.transform().position().y - 0.4f; }

}  // namespace rig_test
