#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/result.h"
#include "engine/input/input_source.h"

namespace fw {

/// Plays back a file written by InputRecorder. Frames are matched by number, so a run with the
/// same seed and the fixed headless clock sees exactly the recorded input. Pointer positions
/// are scaled if the screen differs from the recorded one. Malformed lines are logged with the
/// file and line number and skipped.
class InputReplay final : public InputSource {
 public:
  static Result<std::shared_ptr<InputReplay>> Open(const std::string& path, glm::ivec2 screen);

  void Poll(uint64_t frame, double seconds, std::vector<InputEvent>& out) override;
  bool finished() const override { return m_next == m_frames.end(); }
  const std::string& path() const { return m_path; }
  /// Frames with events in the file.
  size_t frameCount() const { return m_frames.size(); }

 private:
  InputReplay() = default;
  std::string m_path;
  std::map<uint64_t, std::vector<InputEvent>> m_frames;
  std::map<uint64_t, std::vector<InputEvent>>::const_iterator m_next;
  glm::vec2 m_scale{1.0f};
};

}  // namespace fw
