/*
 * Adds a high-priority virtual camera to its own object and steers it with a separate aim object.
 * Start sets up the lens, the offset and the aim; LateUpdate then points the camera at the current
 * player and moves the aim ahead of it.
 */
#include "game/race/chase_camera.h"

#include "engine/camera/virtual_camera.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "game/race/game_manager.h"
#include "game/riding/forward_character_mover.h"

void ChaseCamera::Describe(fw::TypeBuilder<ChaseCamera>& t) {
  t.Field("offset", &ChaseCamera::offset).Field("aimAhead", &ChaseCamera::aimAhead).Field("aimHeight", &ChaseCamera::aimHeight);
}
FW_REGISTER_COMPONENT(ChaseCamera)

void ChaseCamera::Start() {
  auto* cam = gameObject()->AddComponent<fw::VirtualCamera>();
  cam->priority = 1000;
  cam->body = fw::CameraBody::FollowOffset;
  cam->followOffset = offset;
  cam->damping = 0.06f;
  cam->lens.fieldOfView = 60;
  cam->lens.nearClipPlane = 0.1f;
  cam->lens.farClipPlane = 400;
  // The aim point leads the player, so the road ahead fills the view rather than the sky.
  m_aim = engine().world().CreateObject("Chase Camera Aim");
  cam->lookAt = m_aim;
  cam->MoveToTopOfPrioritySubqueue();
}

void ChaseCamera::LateUpdate() {
  auto* cam = gameObject()->GetComponent<fw::VirtualCamera>();
  Dunmere::ForwardCharacterMover* mover = GameManager::PlayerMover();
  fw::GameObject* aim = m_aim.Get();
  if (!cam || !mover || !aim) return;
  // Set again on each update because the mover may not exist yet when Start runs.
  cam->follow = mover->gameObject();
  const fw::Transform& t = mover->transform();
  glm::vec3 ahead = t.forward();
  ahead.y = 0;
  // A near-vertical heading has almost no horizontal part, and normalizing it would divide by
  // nearly zero. With the defaults, a player at the origin facing +Z gives an aim of (0, 1.2, 9).
  if (glm::dot(ahead, ahead) > 1e-6f) ahead = glm::normalize(ahead);
  aim->transform().SetPosition(t.position() + ahead * aimAhead + glm::vec3(0, aimHeight, 0));
}
