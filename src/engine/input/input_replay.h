#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/result.h"
#include "engine/core/simulation_settings.h"
#include "engine/input/input_source.h"

namespace fw {

/// Plays back a file written by InputRecorder. Frames are matched by number, and a recording
/// that holds each frame's clock step ("dt") hands it back through FrameSeconds, so that a run
/// with the recorded seed on a manual clock driven by those steps repeats the recorded run
/// exactly, in a window or headless. (Files without "dt" replay by frame number alone, which
/// only repeats a run made on the fixed headless clock.) Pointer positions are scaled if the
/// screen differs from the recorded one. The recorded simulation settings (SimulationAt) are
/// for the replaying engine to hold; a file without them leaves the engine's own. Malformed
/// lines and values are logged with the file and line number and skipped.
class InputReplay final : public InputSource {
 public:
  static Result<std::shared_ptr<InputReplay>> Open(const std::string& path, glm::ivec2 screen);
  /// The seed in a recording's header line, without reading the rest (the command line starts
  /// the engine with it). Nullopt when the file or its header has none.
  static std::optional<uint64_t> ReadSeed(const std::string& path);

  void Poll(uint64_t frame, double seconds, std::vector<InputEvent>& out) override;
  bool finished() const override { return m_next == m_frames.end() && m_polled >= m_lastFrame; }
  /// The recorded clock step into this frame, or a negative value when the file has none.
  double FrameSeconds(uint64_t frame) const {
    return frame < m_frameSeconds.size() ? m_frameSeconds[frame] : -1.0;
  }
  bool hasClock() const { return !m_frameSeconds.empty(); }
  /// The seed of the recorded run, when the file holds it.
  std::optional<uint64_t> seed() const { return m_seed; }
  const std::string& path() const { return m_path; }
  /// Frames with events in the file.
  size_t frameCount() const { return m_frames.size(); }
  /// The last frame the file speaks of.
  uint64_t lastFrame() const { return m_lastFrame; }
  /// The simulation settings recorded for this frame's physics steps (the latest line at or
  /// before it), or null when the file has none so far.
  const SimulationSettings::Values* SimulationAt(uint64_t frame) const;
  bool hasSimulation() const { return !m_simulation.empty(); }

 private:
  InputReplay() = default;
  std::string m_path;
  std::map<uint64_t, std::vector<InputEvent>> m_frames;
  std::map<uint64_t, std::vector<InputEvent>>::const_iterator m_next;
  glm::vec2 m_scale{1.0f};
  std::vector<double> m_frameSeconds;  // by frame; negative where a frame has no "dt"
  std::map<uint64_t, SimulationSettings::Values> m_simulation;
  std::optional<uint64_t> m_seed;
  uint64_t m_lastFrame = 0;
  uint64_t m_polled = 0;
};

}  // namespace fw
