#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/result.h"
#include "engine/core/simulation_settings.h"
#include "engine/input/input_event.h"

namespace fw {

/// Writes every frame's input events and clock to a JSON-lines file: a header line
/// {"version": 3, "screen": [w, h], "seed": s} and then one line per frame,
/// {"frame": n, "dt": seconds, "events": [...]} ("events" left out when there were none), with
/// frames counted from 0 at the first recorded frame. "dt" is the real time the clock advanced
/// into that frame: with the seed it is what makes a run in a window repeatable, since a window
/// runs on the real clock. The engine's simulation settings in force for a frame's physics
/// steps come on lines of their own, {"frame": n, "simulation": {"fixedDeltaTime": s, ...}}, at
/// the first frame and whenever they change: the device classification that picks them may
/// differ on the machine that replays. Lines are flushed as they are written, so a run that
/// dies still leaves its input behind.
class InputRecorder {
 public:
  static Result<std::unique_ptr<InputRecorder>> Open(const std::string& path, glm::ivec2 screen, uint64_t seed);

  void Write(uint64_t frame, double frameSeconds, const std::vector<InputEvent>& events);
  void WriteSimulation(uint64_t frame, const SimulationSettings::Values& values);
  const std::string& path() const { return m_path; }

 private:
  InputRecorder() = default;
  void WriteLine(const nlohmann::json& line);
  std::string m_path;
  std::ofstream m_out;
  bool m_failed = false;
};

}  // namespace fw
