#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/input_source.h"

namespace fw {

/// Input written ahead of time, for tests and headless runs:
///
///     auto script = std::make_shared<ScriptedInput>();
///     script->AtFrame(2).TouchDown({100, 200}).AtFrame(5).TouchMove({160, 200}).AtFrame(6).TouchUp();
///     script->AtTime(1.5).KeyDown(SDL_SCANCODE_LEFT).AtTime(2.0).KeyUp(SDL_SCANCODE_LEFT);
///     engine.GetSystem<Input>()->AddSource(script);
///
/// Frames count from 0, the first frame after the script is added; times are real seconds
/// since that frame. Steps at the same moment are delivered in the order they were written.
/// Positions are pixels with the origin at the bottom left.
class ScriptedInput final : public InputSource {
 public:
  ScriptedInput& AtFrame(uint64_t frame);
  ScriptedInput& AtTime(double seconds);

  /// Finger 0 unless told; the finger keeps its last position for moves and ups.
  ScriptedInput& TouchDown(glm::vec2 position, int64_t finger = 0);
  ScriptedInput& TouchMove(glm::vec2 position, int64_t finger = 0);
  ScriptedInput& TouchUp(int64_t finger = 0);
  ScriptedInput& TouchUp(glm::vec2 position, int64_t finger = 0);
  /// Down now, up one frame later.
  ScriptedInput& Tap(glm::vec2 position, int64_t finger = 0);
  /// Down now, then one move per frame in `frames` even steps to `to`, then up the frame after.
  ScriptedInput& Drag(glm::vec2 from, glm::vec2 to, int frames, int64_t finger = 0);

  ScriptedInput& MouseDown(glm::vec2 position, int button = 0);
  ScriptedInput& MouseMove(glm::vec2 position);
  ScriptedInput& MouseUp(glm::vec2 position, int button = 0);

  ScriptedInput& KeyDown(int scancode);
  ScriptedInput& KeyUp(int scancode);
  ScriptedInput& Event(const InputEvent& event);

  void Poll(uint64_t frame, double seconds, std::vector<InputEvent>& out) override;
  bool finished() const override { return m_steps.empty(); }

 private:
  struct Step {
    bool byTime = false;
    uint64_t frame = 0;
    double seconds = 0;
    InputEvent event;
  };
  void Add(InputEvent e);
  glm::vec2 LastPosition(int64_t finger) const;

  std::vector<Step> m_steps;
  bool m_cursorByTime = false;
  uint64_t m_cursorFrame = 0;
  double m_cursorSeconds = 0;
  std::vector<std::pair<int64_t, glm::vec2>> m_lastPositions;
};

}  // namespace fw
