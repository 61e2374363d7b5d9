#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/result.h"
#include "engine/input/input_event.h"

namespace fw {

/// Writes every frame's input events to a JSON-lines file: a header line
/// {"version": 1, "screen": [w, h]} and then one line per frame that had events,
/// {"frame": n, "events": [...]}, with frames counted from 0 at the first recorded frame.
/// Lines are flushed as they are written, so a run that dies still leaves its input behind.
class InputRecorder {
 public:
  static Result<std::unique_ptr<InputRecorder>> Open(const std::string& path, glm::ivec2 screen);

  void Write(uint64_t frame, const std::vector<InputEvent>& events);
  const std::string& path() const { return m_path; }

 private:
  InputRecorder() = default;
  std::string m_path;
  std::ofstream m_out;
  bool m_failed = false;
};

}  // namespace fw
