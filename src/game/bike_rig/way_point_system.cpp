/*
 * Holds a ride as parallel sample lists and moves it to and from JSON text on disk. Append adds
 * one entry to each list; Save writes what ToJson makes of them, and Load passes the file's text
 * to FromJson. FromJson checks the overall shape first, then each sample, and fills a copy that
 * replaces the object at the very end. The settings that say whether and where to record come
 * separately, through the field reader at the bottom.
 */
#include "game/bike_rig/way_point_system.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/io/file_io.h"
#include "game/bike_rig/record_fields.h"

namespace {

// Half to even, as the default floating-point rounding mode does it.
float Round2(float v) { return static_cast<float>(std::nearbyint(static_cast<double>(v) * 100.0) / 100.0); }

bool FiniteNumber(const nlohmann::json& j) { return j.is_number() && std::isfinite(j.get<double>()); }

// N is the exact length wanted: three numbers for a position, four for a rotation. Callers may
// index 0 to N-1 and read doubles without further checks once this returns true.
template <size_t N>
bool NumberArray(const nlohmann::json& j) {
  if (!j.is_array() || j.size() != N) return false;
  for (const auto& x : j)
    if (!FiniteNumber(x)) return false;
  return true;
}

}  // namespace

void WayPointSystem::Clear() {
  bicyclePositionTransform.clear();
  bicycleRotationTransform.clear();
  movementInstructionSet.clear();
  sprintInstructionSet.clear();
  bHopInstructionSet.clear();
}

// The one place where live samples enter. Index i must mean the same moment in all five lists, so
// a new list needs a push here, a clear in Clear and its own handling in ToJson and FromJson.
void WayPointSystem::Append(const glm::vec3& p, const glm::quat& r, glm::ivec2 movement, bool sprint, int hop) {
  // For example, 1.237 is stored as 1.24, and 0.125 as 0.12 because the tie goes to the even
  // digit. The rotation below is kept unrounded.
  bicyclePositionTransform.emplace_back(Round2(p.x), Round2(p.y), Round2(p.z));
  bicycleRotationTransform.push_back(r);
  movementInstructionSet.push_back(movement);
  sprintInstructionSet.push_back(sprint);
  bHopInstructionSet.push_back(hop);
}

std::string WayPointSystem::ToJson() const {
  nlohmann::json j;
  j["frameIncrement"] = frameIncrement;
  auto& p = j["positions"] = nlohmann::json::array();
  // Each float is widened to a double and written with enough digits to read back as the same
  // float, so saving adds no rounding of its own.
  for (const glm::vec3& v : bicyclePositionTransform) p.push_back({v.x, v.y, v.z});
  auto& r = j["rotations"] = nlohmann::json::array();
  // Written x, y, z, w. FromJson relies on this order, although the quaternion constructor it
  // calls takes w first.
  for (const glm::quat& q : bicycleRotationTransform) r.push_back({q.x, q.y, q.z, q.w});
  auto& m = j["movements"] = nlohmann::json::array();
  for (const glm::ivec2& v : movementInstructionSet) m.push_back({v.x, v.y});
  auto& s = j["sprints"] = nlohmann::json::array();
  for (bool b : sprintInstructionSet) s.push_back(b);
  auto& h = j["hops"] = nlohmann::json::array();
  for (int x : bHopInstructionSet) h.push_back(x);
  return j.dump();
}

fw::Status WayPointSystem::FromJson(std::string_view text) {
  // The false argument turns parse exceptions off: bad text comes back as a discarded value, which
  // the next line reports as an error.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fw::MakeError("not a ride (expected a JSON object)");
  for (const char* key : {"frameIncrement", "positions", "rotations", "movements", "sprints", "hops"})
    if (!j.contains(key)) return fw::MakeError(fmt::format("no \"{}\"", key));
  // The type test has to come first, because get throws on a value that is not a number.
  if (!j["frameIncrement"].is_number_integer() || j["frameIncrement"].get<int64_t>() < 1 || j["frameIncrement"].get<int64_t>() > 1000)
    return fw::MakeError("\"frameIncrement\" must be a whole number from 1 to 1000");
  for (const char* key : {"positions", "rotations", "movements", "sprints", "hops"})
    if (!j[key].is_array()) return fw::MakeError(fmt::format("\"{}\" is not a list", key));
  // The movements list sets the sample count, as sampleCount does. Equal lengths are settled here
  // so the loop can index all five lists by i.
  const size_t n = j["movements"].size();
  for (const char* key : {"positions", "rotations", "sprints", "hops"})
    if (j[key].size() != n) return fw::MakeError(fmt::format("\"{}\" has {} samples, \"movements\" {}", key, j[key].size(), n));
  // Starts from a copy so recordingState and rideFile survive the load. Any error return below
  // drops the copy and leaves the current ride as it was.
  WayPointSystem w = *this;
  w.Clear();
  w.frameIncrement = j["frameIncrement"].get<int>();
  for (size_t i = 0; i < n; ++i) {
    const auto& p = j["positions"][i];
    const auto& r = j["rotations"][i];
    const auto& m = j["movements"][i];
    const auto& s = j["sprints"][i];
    const auto& h = j["hops"][i];
    if (!NumberArray<3>(p)) return fw::MakeError(fmt::format("position {} is not three numbers", i));
    if (!NumberArray<4>(r)) return fw::MakeError(fmt::format("rotation {} is not four numbers", i));
    // Checked as written, before they become floats: a number past a float's range turns
    // into infinity there, and a rotation that long into a zero one when it is normalised.
    for (int k = 0; k < 3; ++k)
      if (std::abs(p[k].get<double>()) > kMaxCoordinate) return fw::MakeError(fmt::format("position {} is off the world", i));
    const glm::dvec4 rd(r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>());
    const double length = glm::length(rd);
    // Lengths from 0.5 to 2 are accepted and scaled to 1, so (0, 0, 0, 1.25) becomes (0, 0, 0, 1).
    // An all-zero rotation has length 0 and is refused before the division.
    if (!(length >= 0.5 && length <= 2.0)) return fw::MakeError(fmt::format("rotation {} is not a rotation", i));
    const glm::dvec4 unit = rd / length;
    glm::quat q(static_cast<float>(unit.w), static_cast<float>(unit.x), static_cast<float>(unit.y), static_cast<float>(unit.z));
    // Array and size are tested before the elements are touched, and integer type before get. A
    // movement of [1, -1] passes; [1.0, 0] does not, since 1.0 is parsed as a floating-point
    // number.
    if (!m.is_array() || m.size() != 2 || !m[0].is_number_integer() || !m[1].is_number_integer() ||
        std::abs(m[0].get<int64_t>()) > 1 || std::abs(m[1].get<int64_t>()) > 1)
      return fw::MakeError(fmt::format("movement {} is not two axes of -1, 0 or 1", i));
    if (!s.is_boolean()) return fw::MakeError(fmt::format("sprint {} is not true or false", i));
    if (!h.is_number_integer() || std::abs(h.get<int64_t>()) > 1) return fw::MakeError(fmt::format("hop {} is not -1, 0 or 1", i));
    w.bicyclePositionTransform.emplace_back(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
    w.bicycleRotationTransform.push_back(q);
    w.movementInstructionSet.emplace_back(m[0].get<int>(), m[1].get<int>());
    w.sprintInstructionSet.push_back(s.get<bool>());
    w.bHopInstructionSet.push_back(h.get<int>());
  }
  *this = std::move(w);
  return {};
}

fw::Status WayPointSystem::Save(const std::string& path) const {
  // Moved in whole: a crash or a full disk mid-write leaves the previous ride, not half of one,
  // and no stray file beside it.
  return fw::WriteFileAtomically(path, ToJson());
}

fw::Status WayPointSystem::Load(const std::string& path) {
  auto text = fw::ReadFileLimited(path, kMaxFileBytes);
  if (!text) return fw::MakeError(text.error());
  return FromJson(text.value());
}

fw::Status fw::FieldTraits<WayPointSystem>::Read(const fw::Json& j, WayPointSystem& out, const fw::FieldContext& ctx) {
  using R = WayPointSystem;
  // Reads the three settings alone; the sample lists are filled by Append or Load.
  fw::Status s = rig_records::Read<R>(j, out, ctx, "wayPointSystem",
                                      {rig_records::Field("recordingState", &R::recordingState),
                                       rig_records::Field("frameIncrement", &R::frameIncrement),
                                       rig_records::Field("rideFile", &R::rideFile)});
  if (s && out.frameIncrement < 1) return fw::MakeError(fmt::format("{}wayPointSystem.frameIncrement must be at least 1", ctx.Where()));
  return s;
}
