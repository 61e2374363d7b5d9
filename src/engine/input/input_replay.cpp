/*
 * Loads a whole recording into memory up front, so playback itself reads no file. Open sorts the
 * content of each line into events, clock steps and settings keyed by frame number, and Poll then
 * walks the events with a cursor that only moves forward, so frames have to be polled in rising
 * order and one replay serves one run. FrameSeconds and SimulationAt are plain lookups that can be
 * asked about any frame.
 */
#include "engine/input/input_replay.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"

namespace fw {

Result<std::shared_ptr<InputReplay>> InputReplay::Open(const std::string& path, glm::ivec2 screen) {
  std::ifstream in(path);
  if (!in) return MakeError(fmt::format("{}: cannot open the input recording", path));
  std::shared_ptr<InputReplay> r(new InputReplay());
  r->m_path = path;
  std::string line;
  int lineNo = 0;
  bool header = false;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty()) continue;
    auto parsed = AssetStore::ParseJson(line, fmt::format("{}:{}", path, lineNo));
    if (!parsed || !parsed.value().is_object()) {
      Log::Warning("{}:{}: not a JSON object; line skipped", path, lineNo);
      continue;
    }
    const nlohmann::json& j = parsed.value();
    // The first object with "version" counts as the header. It has to come before the events,
    // because the scale found here is applied to each event as it is read.
    if (!header && j.contains("version")) {
      header = true;
      if (j.contains("seed") && j["seed"].is_number_unsigned()) r->m_seed = j["seed"].get<uint64_t>();
      // Sizes no screen has would scale every position to nothing or to infinity.
      constexpr double kMaxScreen = 65536;
      auto side = [](const nlohmann::json& v) { return v.is_number() && v.get<double>() >= 1 && v.get<double>() <= kMaxScreen; };
      const bool hasScreen = j.contains("screen");
      if (hasScreen && !(j["screen"].is_array() && j["screen"].size() == 2 && side(j["screen"][0]) && side(j["screen"][1]))) {
        Log::Warning("{}:{}: /screen must be [width, height] in pixels from 1 to {}, got {}; positions are not scaled", path,
                     lineNo, kMaxScreen, j["screen"].dump());
      } else if (hasScreen) {
        float w = j["screen"][0].get<float>(), h = j["screen"][1].get<float>();
        if (static_cast<int>(w) != screen.x || static_cast<int>(h) != screen.y) {
          // A recording from 1000x500 replayed on 2000x1000 gives {2, 2}, so a touch at (100, 50)
          // lands at (200, 100).
          r->m_scale = {static_cast<float>(screen.x) / w, static_cast<float>(screen.y) / h};
          Log::Warning("{}: recorded on a {}x{} screen, replayed on {}x{}; positions are scaled", path, w, h, screen.x,
                       screen.y);
        }
      }
      continue;
    }
    bool hasDt = j.contains("dt");
    bool hasEvents = j.contains("events");
    bool hasSimulation = j.contains("simulation");
    if (!j.contains("frame") || !j["frame"].is_number_unsigned() || (!hasDt && !hasEvents && !hasSimulation) ||
        (hasEvents && !j["events"].is_array())) {
      Log::Warning("{}:{}: a line needs \"frame\" and \"events\", \"dt\" or \"simulation\"; line skipped", path, lineNo);
      continue;
    }
    uint64_t frame = j["frame"].get<uint64_t>();
    // Frame numbers beyond a day at a thousand frames a second are a damaged file, not a run.
    constexpr uint64_t kMaxFrame = 86'400'000;
    // Checked before the frame number is used as an index: the resize below allocates one double
    // for every frame up to it.
    if (frame > kMaxFrame) {
      Log::Warning("{}:{}: frame {} is out of range; line skipped", path, lineNo, frame);
      continue;
    }
    // Frames without events count too, so finished() waits for the end of the recorded run and not
    // just for its last event.
    r->m_lastFrame = std::max(r->m_lastFrame, frame);
    if (hasDt) {
      const auto& dt = j["dt"];
      if (dt.is_number() && dt.get<double>() >= 0 && dt.get<double>() < 3600) {
        // Gaps are filled with -1, the mark for "no clock step": after lines for frames 0 and 3
        // alone, frames 1 and 2 hold -1.
        if (r->m_frameSeconds.size() <= frame) r->m_frameSeconds.resize(frame + 1, -1.0);
        r->m_frameSeconds[frame] = dt.get<double>();
      } else {
        Log::Warning("{}:{}: \"dt\" must be a number of seconds from 0 to 3600; the frame's clock is not replayed",
                     path, lineNo);
      }
    }
    if (hasSimulation) {
      const auto& settings = j["simulation"];
      if (!settings.is_object()) {
        Log::Warning("{}:{}: \"simulation\" must be an object of settings by name; the engine keeps its own", path, lineNo);
      } else {
        SimulationSettings::Values values;
        for (const auto& [name, value] : settings.items()) {
          if (value.is_number() && std::isfinite(value.get<double>())) values.emplace_back(name, value.get<double>());
          else Log::Warning("{}:{}: /simulation/{} must be a number, got {}; the engine keeps its own", path, lineNo, name, value.dump());
        }
        // A second settings line for the same frame replaces the whole set, whereas events of a
        // repeated frame are appended.
        r->m_simulation[frame] = std::move(values);
      }
    }
    if (!hasEvents) continue;
    auto& events = r->m_frames[frame];
    for (size_t i = 0; i < j["events"].size(); ++i) {
      auto e = InputEvent::FromJson(j["events"][i]);
      if (!e) {
        Log::Warning("{}:{}: event {}: {}; event skipped", path, lineNo, i, e.error());
        continue;
      }
      InputEvent ev = std::move(e).value();
      // A wheel event keeps a scroll amount in `position`, not pixels, so the screen size must not
      // change it.
      if (ev.type != InputEventType::MouseWheel) ev.position *= r->m_scale;
      events.push_back(std::move(ev));
    }
  }
  // Set only after loading: begin() taken earlier would miss frames inserted in front of it.
  r->m_next = r->m_frames.begin();
  return r;
}

// Looks at the first line alone, which is where InputRecorder puts the header. A missing or empty
// file fails at getline and gives nullopt.
std::optional<uint64_t> InputReplay::ReadSeed(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  auto parsed = AssetStore::ParseJson(line, path);
  if (!parsed) return std::nullopt;
  const nlohmann::json& j = parsed.value();
  if (j.is_object() && j.contains("version") && j.contains("seed") && j["seed"].is_number_unsigned())
    return j["seed"].get<uint64_t>();
  return std::nullopt;
}

const SimulationSettings::Values* InputReplay::SimulationAt(uint64_t frame) const {
  // Finds the first entry after `frame` and steps back one. With entries at 0 and 50, frame 49
  // gets those of 0 and frame 50 its own; if the first entry lies later than `frame`, there is
  // nothing to step back to.
  auto it = m_simulation.upper_bound(frame);
  return it == m_simulation.begin() ? nullptr : &std::prev(it)->second;
}

void InputReplay::Poll(uint64_t frame, double, std::vector<InputEvent>& out) {
  m_polled = std::max(m_polled, frame);
  // Uses <= so that events of frame numbers the caller jumped over are still delivered, late but
  // in order.
  while (m_next != m_frames.end() && m_next->first <= frame) {
    out.insert(out.end(), m_next->second.begin(), m_next->second.end());
    ++m_next;
  }
}

}  // namespace fw
