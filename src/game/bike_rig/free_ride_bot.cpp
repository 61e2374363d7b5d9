/*
 * Plays the bicycle by injecting key events. Each Update first deals with a rider who is off,
 * releasing keys and remounting after a wait; otherwise it picks the next route point, turns the
 * heading error into a steering key and runs timers for hops and wheelies. Key state is
 * remembered, so Update can ask for the same keys every frame.
 */
#include "game/bike_rig/free_ride_bot.h"

#include <cmath>

#include <SDL_scancode.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "game/bike_rig/bicycle_controller.h"
#include "game/bike_rig/bicycle_status.h"

void FreeRideBot::Describe(fw::TypeBuilder<FreeRideBot>& t) {
  t.Field("route", &FreeRideBot::route).Field("reachedWithin", &FreeRideBot::reachedWithin, fw::Above(0));
}
FW_REGISTER_COMPONENT(FreeRideBot)

int FreeRideBot::SteerFor(float headingError) {
  // The band of 4 degrees either side holds no key, so the bot does not flick between left and
  // right when nearly on course.
  if (headingError > 4.0f) return SDL_SCANCODE_RIGHT;
  if (headingError < -4.0f) return SDL_SCANCODE_LEFT;
  return 0;
}

void FreeRideBot::Hold(int scancode, bool down) {
  // An event goes out only when the key's state changes. Codes outside 1 to 511 are ignored, which
  // keeps the array index in range.
  if (scancode <= 0 || scancode >= 512 || m_keys[scancode] == down) return;
  m_keys[scancode] = down;
  if (fw::Input* input = engine().GetSystem<fw::Input>())
    input->Inject(fw::InputEvent::Key(down ? fw::InputEventType::KeyDown : fw::InputEventType::KeyUp, scancode));
}

void FreeRideBot::Update() {
  BicycleController* bike = BicycleController::instance.Get();
  if (!bike || route.empty()) return;
  const double now = time().time;
  if (now >= m_nextReport) {
    m_nextReport += 10;
    const glm::vec3 p = bike->transform().position();
    fw::Log::Debug("free ride bot: at ({:.1f}, {:.1f}, {:.1f}) {:.1f} m/s, {} falls, target {}", p.x, p.y, p.z, bike->speed(),
                   m_falls, m_next);
  }
  if (BicycleStatus* status = bike->gameObject()->GetComponent<BicycleStatus>()) {
    if (status->parked() && !status->onBike) status->onBike = true;
    if (status->dislodged && !m_wasDown) ++m_falls;
    m_wasDown = status->dislodged;
    if (status->dislodged) {
      // The wait of three seconds runs from the first frame the rider is seen off; -1 means no
      // wait is running.
      if (m_parkedSince < 0) m_parkedSince = now;
      if (now - m_parkedSince > 3) {
        fw::Log::Debug("free ride bot: back on the bicycle");
        status->dislodged = false;
        m_parkedSince = -1;
      }
      for (int key : {SDL_SCANCODE_UP, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_SPACE, SDL_SCANCODE_LCTRL}) Hold(key, false);
      return;
    }
  }
  const fw::Transform& t = bike->transform();
  glm::vec3 to = route[m_next % route.size()] - t.position();
  to.y = 0;
  // Height is ignored, so a point counts as reached from a ramp above it. After the last point the
  // index wraps to 0.
  if (glm::length(to) < reachedWithin) {
    m_next = (m_next + 1) % route.size();
    to = route[m_next] - t.position();
    to.y = 0;
  }
  glm::vec3 f = t.forward();
  f.y = 0;
  float error = 0;
  if (glm::length(f) > 1e-4f && glm::length(to) > 1e-4f) {
    f = glm::normalize(f);
    to = glm::normalize(to);
    // Signed angle on the ground plane: facing +z with the target towards +x gives atan2(1, 0), or
    // +90 degrees, which steers right.
    error = glm::degrees(std::atan2(f.z * to.x - f.x * to.z, glm::dot(f, to)));
  }
  const int steer = SteerFor(error);
  Hold(SDL_SCANCODE_RIGHT, steer == SDL_SCANCODE_RIGHT);
  Hold(SDL_SCANCODE_LEFT, steer == SDL_SCANCODE_LEFT);
  Hold(SDL_SCANCODE_UP, true);
  Hold(SDL_SCANCODE_LSHIFT, std::abs(error) < 10.0f);
  // A hop: hold the key a moment to charge it, let go to jump.
  if (now >= m_nextHop && m_hopUntil < 0) m_hopUntil = now + 0.3;
  if (m_hopUntil >= 0) {
    Hold(SDL_SCANCODE_SPACE, now < m_hopUntil);
    // A hop begun at 4.0 s is released at 4.3 s, and the next may start at 9.3 s.
    if (now >= m_hopUntil) {
      m_hopUntil = -1;
      m_nextHop = now + 5;
    }
  }
  const bool wheelie = now >= m_wheelieFrom && now < m_wheelieUntil && steer == 0;
  Hold(SDL_SCANCODE_LCTRL, wheelie);
  if (now >= m_wheelieUntil) {
    // The first window runs from 10 to 12 s, the next from about 21 to 23 s.
    m_wheelieFrom = now + 9;
    m_wheelieUntil = m_wheelieFrom + 2;
  }
}
