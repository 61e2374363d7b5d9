/*
 * Merges touch, keyboard and game controllers into one finger per frame and passes it on to
 * physics steps, which may run several times in a frame or not at all. Current builds the frame's
 * state once; SampleStep hands it to a step, and ObserveFrame saves presses and releases from
 * frames without one. m_consumedFrame marks the frame whose edges have been taken, so each is
 * delivered once.
 */
#include "game/riding/virtual_finger.h"

#include <SDL2/SDL_gamecontroller.h>
#include <algorithm>

#include "engine/core/engine.h"
#include "engine/input/input.h"

namespace {

constexpr float kStickDeadZone = 0.15f;
constexpr float kTriggerThreshold = 0.3f;

}  // namespace

const VirtualFinger::Frame& VirtualFinger::Current(fw::Engine& engine) {
  uint64_t frame = engine.time().frameCount;
  // Computing a frame twice would compare m_prevHeld with itself and lose the press or release, so
  // later calls get the stored result.
  if (frame == m_frameNumber) return m_frame;
  m_frameNumber = frame;
  Frame f;
  const fw::Screen& screen = engine.screen();
  if (const fw::Input* input = engine.GetSystem<fw::Input>()) {
    if (input->touchCount() > 0) {
      const fw::Touch& t = input->GetTouch(0);
      f.held = t.phase != fw::TouchPhase::Ended && t.phase != fw::TouchPhase::Canceled;
      f.position = t.position;
    } else {
      // Desktop: a held key or button is a finger at the landing point; left/right place it
      // sideways from there, so the drag threshold and the deflection work as with a finger.
      bool held = input->GetKey(SDL_SCANCODE_SPACE) || input->GetKey(SDL_SCANCODE_UP) || input->GetKey(SDL_SCANCODE_W);
      float side = input->GetAxisRaw("Horizontal");
      for (const fw::GameController& pad : input->controllers()) {
        if (pad.GetButton(SDL_CONTROLLER_BUTTON_A) || pad.GetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kTriggerThreshold)
          held = true;
        float x = pad.GetAxis(SDL_CONTROLLER_AXIS_LEFTX);
        // The stronger deflection wins: a stick at 0.6 does not weaken a key's full 1. The d-pad
        // comes after and overrides both, right over left.
        if (std::abs(x) > kStickDeadZone && std::abs(x) > std::abs(side)) side = x;
        if (pad.GetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) side = -1;
        if (pad.GetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) side = 1;
      }
      f.held = held;
      f.fromKeys = true;
      float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
      f.landing = glm::vec2(landing.x * w, landing.y * h);
      f.position = f.landing + glm::vec2(std::clamp(side, -1.0f, 1.0f) * reach * w, 0);
    }
  }
  f.down = f.held && !m_prevHeld;
  f.up = !f.held && m_prevHeld;
  m_prevHeld = f.held;
  m_frame = f;
  return m_frame;
}

void VirtualFinger::ObserveFrame(fw::Engine& engine) {
  const Frame& f = Current(engine);
  // If a step has already taken this frame's edges, storing them again would repeat the press.
  if (m_consumedFrame == m_frameNumber) return;
  // No physics step ran this frame: keep its edges for the next one.
  m_pendingDown = m_pendingDown || f.down;
  m_pendingUp = m_pendingUp || f.up;
  m_consumedFrame = m_frameNumber;
}

FingerSample VirtualFinger::SampleStep(fw::Engine& engine) {
  const Frame& f = Current(engine);
  FingerSample s;
  s.held = f.held;
  s.position = f.position;
  s.fromKeys = f.fromKeys;
  s.landing = f.landing;
  // Only the first step in a frame gets its edges; later ones still see held and position.
  if (m_consumedFrame != m_frameNumber) {
    s.pressed = f.down;
    s.released = f.up;
    m_consumedFrame = m_frameNumber;
  }
  // A tap that began and ended between steps arrives with pressed and released both true and held
  // false, so it is not lost.
  s.pressed = s.pressed || m_pendingDown;
  s.released = s.released || m_pendingUp;
  m_pendingDown = m_pendingUp = false;
  return s;
}
