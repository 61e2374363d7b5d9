#include "engine/input/input_recorder.h"

#include <fmt/format.h>

#include "engine/core/log.h"

namespace fw {

Result<std::unique_ptr<InputRecorder>> InputRecorder::Open(const std::string& path, glm::ivec2 screen, uint64_t seed) {
  std::unique_ptr<InputRecorder> r(new InputRecorder());
  r->m_path = path;
  r->m_out.open(path, std::ios::out | std::ios::trunc);
  if (!r->m_out) return MakeError(fmt::format("{}: cannot open for writing", path));
  nlohmann::json header = {{"version", 3}, {"screen", {screen.x, screen.y}}, {"seed", seed}};
  r->m_out << header.dump() << '\n';
  r->m_out.flush();
  return r;
}

void InputRecorder::Write(uint64_t frame, double frameSeconds, const std::vector<InputEvent>& events) {
  if (m_failed) return;
  nlohmann::json line;
  line["frame"] = frame;
  // Written with every digit: the replay must hand the engine the very same double.
  line["dt"] = frameSeconds;
  if (!events.empty()) {
    auto& list = line["events"] = nlohmann::json::array();
    for (const auto& e : events) list.push_back(e.ToJson());
  }
  WriteLine(line);
}

void InputRecorder::WriteSimulation(uint64_t frame, const SimulationSettings::Values& values) {
  if (m_failed) return;
  nlohmann::json line;
  line["frame"] = frame;
  auto& settings = line["simulation"] = nlohmann::json::object();
  // Every digit again: a float step read back as a double converts to the same float.
  for (const auto& [name, value] : values) settings[name] = value;
  WriteLine(line);
}

void InputRecorder::WriteLine(const nlohmann::json& line) {
  m_out << line.dump() << '\n';
  m_out.flush();
  if (!m_out) {
    m_failed = true;
    Log::Error("{}: writing the input recording failed; recording stops", m_path);
  }
}

}  // namespace fw
