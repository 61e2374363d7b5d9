/*
 * Turns chained calls into a list of timed steps and plays them back through Poll. AtFrame and
 * AtTime set a cursor, and each event added afterwards is stamped with it. Touch calls also log
 * the finger's position, which lets a later TouchUp leave it out. Poll removes what it delivers,
 * so a script runs once and is finished when its list is empty.
 */
#include "engine/input/scripted_input.h"

#include <algorithm>

namespace fw {

ScriptedInput& ScriptedInput::AtFrame(uint64_t frame) {
  m_cursorByTime = false;
  m_cursorFrame = frame;
  return *this;
}

ScriptedInput& ScriptedInput::AtTime(double seconds) {
  m_cursorByTime = true;
  m_cursorSeconds = seconds;
  return *this;
}

// The cursor is copied into the step, so moving it later does not shift steps already written.
void ScriptedInput::Add(InputEvent e) {
  Step s;
  s.byTime = m_cursorByTime;
  s.frame = m_cursorFrame;
  s.seconds = m_cursorSeconds;
  s.event = std::move(e);
  m_steps.push_back(std::move(s));
}

// Searches from the newest entry back; a finger that was never placed gives (0, 0).
glm::vec2 ScriptedInput::LastPosition(int64_t finger) const {
  for (auto it = m_lastPositions.rbegin(); it != m_lastPositions.rend(); ++it)
    if (it->first == finger) return it->second;
  return glm::vec2(0.0f);
}

ScriptedInput& ScriptedInput::TouchDown(glm::vec2 position, int64_t finger) {
  m_lastPositions.push_back({finger, position});
  Add(InputEvent::Touch(InputEventType::TouchDown, finger, position));
  return *this;
}

ScriptedInput& ScriptedInput::TouchMove(glm::vec2 position, int64_t finger) {
  m_lastPositions.push_back({finger, position});
  Add(InputEvent::Touch(InputEventType::TouchMove, finger, position));
  return *this;
}

ScriptedInput& ScriptedInput::TouchUp(int64_t finger) { return TouchUp(LastPosition(finger), finger); }

ScriptedInput& ScriptedInput::TouchUp(glm::vec2 position, int64_t finger) {
  m_lastPositions.push_back({finger, position});
  Add(InputEvent::Touch(InputEventType::TouchUp, finger, position));
  return *this;
}

ScriptedInput& ScriptedInput::Tap(glm::vec2 position, int64_t finger) {
  TouchDown(position, finger);
  if (m_cursorByTime) {
    // A frame later in time terms: the up lands on the next frame that reaches this moment.
    double at = m_cursorSeconds;
    // The gap is larger than the 1e-9 tolerance in Poll, so a poll at exactly 1.5 delivers a down
    // set for 1.5 and leaves the up at 1.500001 for the next one.
    AtTime(at + 1e-6);
    TouchUp(position, finger);
    AtTime(at);
  } else {
    uint64_t at = m_cursorFrame;
    // The cursor goes back to the tap's own frame, so calls chained after Tap start from there.
    // Drag instead leaves it on the frame of the up.
    AtFrame(at + 1).TouchUp(position, finger).AtFrame(at);
  }
  return *this;
}

ScriptedInput& ScriptedInput::Drag(glm::vec2 from, glm::vec2 to, int frames, int64_t finger) {
  // Zero or negative counts would divide by zero or skip the move; they become a single step.
  frames = std::max(1, frames);
  bool byTime = m_cursorByTime;
  uint64_t startFrame = m_cursorFrame;
  double startSeconds = m_cursorSeconds;
  TouchDown(from, finger);
  for (int i = 1; i <= frames; ++i) {
    // In time mode a frame is taken as 1/60 s, whatever the real frame rate.
    if (byTime) AtTime(startSeconds + i / 60.0);
    else AtFrame(startFrame + static_cast<uint64_t>(i));
    // Four frames from (0, 0) to (100, 0) starting at frame 10 put the down on 10, moves to x =
    // 25, 50, 75 and 100 on 11 to 14, and the up on 15.
    TouchMove(from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)), finger);
  }
  if (byTime) AtTime(startSeconds + (frames + 1) / 60.0);
  else AtFrame(startFrame + static_cast<uint64_t>(frames) + 1);
  TouchUp(to, finger);
  return *this;
}

ScriptedInput& ScriptedInput::MouseDown(glm::vec2 position, int button) {
  Add(InputEvent::Mouse(InputEventType::MouseDown, button, position));
  return *this;
}

ScriptedInput& ScriptedInput::MouseMove(glm::vec2 position) {
  Add(InputEvent::Mouse(InputEventType::MouseMove, 0, position));
  return *this;
}

ScriptedInput& ScriptedInput::MouseUp(glm::vec2 position, int button) {
  Add(InputEvent::Mouse(InputEventType::MouseUp, button, position));
  return *this;
}

ScriptedInput& ScriptedInput::KeyDown(int scancode) {
  Add(InputEvent::Key(InputEventType::KeyDown, scancode));
  return *this;
}

ScriptedInput& ScriptedInput::KeyUp(int scancode) {
  Add(InputEvent::Key(InputEventType::KeyUp, scancode));
  return *this;
}

ScriptedInput& ScriptedInput::Event(const InputEvent& event) {
  Add(event);
  return *this;
}

void ScriptedInput::Poll(uint64_t frame, double seconds, std::vector<InputEvent>& out) {
  // Due steps go out in the order they were written; the rest wait.
  std::vector<Step> rest;
  for (Step& s : m_steps) {
    // The small tolerance keeps rounding in the seconds from delaying a step by a frame.
    bool due = s.byTime ? s.seconds <= seconds + 1e-9 : s.frame <= frame;
    if (due) out.push_back(std::move(s.event));
    else rest.push_back(std::move(s));
  }
  m_steps = std::move(rest);
}

}  // namespace fw
